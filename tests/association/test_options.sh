#!/usr/bin/env bash
# Whole runs with --two-sided and --adaptive H:
#  - a sequential stop that is never reached leaves every conformance case's
#    standard output, files and exit status byte for byte as without the
#    option, and qtshare.log says so;
#  - a run that stops after n permutations reports what a full run with
#    permu = n reports (the draws come in the same order);
#  - --two-sided reports in the same layout, and qtshare.log names the test;
#  - bad values are refused before anything runs;
#  - a stale qtshare.log goes when a later run has no option or stops.
set -u
qtshare=$(readlink -f "${1:?usage: test_options.sh QTSHARE}")
here=$(cd "$(dirname "$0")" && pwd)
cases=$here/../conformance/cases
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
bad() { echo "FAIL $*"; failures=$((failures + 1)); }

# log FOLDER KEY: the value of KEY in FOLDER/qtshare.log
log() { awk -F'\t' -v k="$2" '$1 == k { print $2 }' "$1/qtshare.log"; }
# permu of a parameters file: the line after the permutations label
permu_of() { awk 'p { print $1; exit } /[Pp]ermutations/ { p = 1 }' "$1"; }

never=2147483647
for dir in "$cases"/*/; do
  name=$(basename "$dir")
  run=$work/$name
  cp -r "$dir/input" "$run"
  (cd "$run" && "$qtshare" --adaptive "$never" </dev/null >stdout 2>stderr; echo $? >exit-status)
  for want in "$dir"/expected/*; do
    f=$(basename "$want")
    cmp -s "$want" "$run/$f" || bad "$name --adaptive $never: $f differs from the run without options"
  done
  [ -s "$run/stderr" ] && bad "$name: standard error not empty"
  if grep -q '^Overall' "$dir/expected/stdout"; then
    want_done=$(permu_of "$run/parameters")
  else
    want_done=0  # no test ran
  fi
  if [ "$(cat "$run/exit-status")" != 0 ]; then  # a run that stops leaves no log
    [ -e "$run/qtshare.log" ] && bad "$name: a stopped run left qtshare.log"
    continue
  fi
  [ -f "$run/qtshare.log" ] || { bad "$name: no qtshare.log"; continue; }
  got="$(log "$run" test) $(log "$run" adaptive) $(log "$run" permutations) $(log "$run" permu)"
  [ "$got" = "one-sided $never $want_done $(permu_of "$run/parameters")" ] ||
    bad "$name: qtshare.log has test/adaptive/permutations/permu '$got'"
  [ "$(cut -f1 "$run/qtshare.log" | tr '\n' ' ')" = "version command test adaptive permutations permu allele_test haplotypes founder_chromosomes phase_confident phase_warning x_chromosome " ] ||
    bad "$name: qtshare.log keys out of order"
  [ "$(log "$run" command)" = "$qtshare --adaptive $never" ] || bad "$name: command '$(log "$run" command)'"
done

# The report's lines, for comparing runs.
report() { grep -E '^([0-9]+th marker|Overall) ' "$1"; }

# Stops: each case's stopped run against a full run of as many permutations.
# The large case with 2000 permutations stops after a few (overall p near
# 1), the case whose sharing sums pass exact addition within its 1000;
# H = 3 on the effect case stops within its 200.
for stop_case in "large-families 5" "large-lowpos 5" "effect 3" "recombinants 4" "one-family 2"; do
  read -r name h <<<"$stop_case"
  for side in "" --two-sided; do
    run=$work/stop-$name$side
    cp -r "$cases/$name/input" "$run"
    (cd "$run" && "$qtshare" --adaptive "$h" $side </dev/null >stdout 2>stderr) || bad "$name --adaptive $h $side: exit status"
    done_=$(log "$run" permutations)
    permu=$(permu_of "$run/parameters")
    [ "$done_" -lt "$permu" ] || { bad "$name --adaptive $h $side: did not stop ($done_ of $permu)"; continue; }
    want_test=one-sided
    [ -n "$side" ] && want_test=two-sided
    [ "$(log "$run" test)" = "$want_test" ] || bad "$name $side: qtshare.log test is '$(log "$run" test)'"
    # The overall p-value: H or H + 1/2 over the permutations done.
    overall=$(awk '$1 == "Overall" { print $2 }' "$run/stdout")
    awk -v p="$overall" -v h="$h" -v n="$done_" 'BEGIN {
          a = sprintf("%f", h / n); b = sprintf("%f", (h + 0.5) / n); exit !(p == a || p == b) }' ||
      bad "$name --adaptive $h $side: overall $overall is neither $h/$done_ nor ($h+1/2)/$done_"
    full=$work/full-$name$side
    cp -r "$cases/$name/input" "$full"
    awk -v n="$done_" 'p { $1 = n; p = 0 } /[Pp]ermutations/ { p = 1 } { print }' "$cases/$name/input/parameters" \
      >"$full/parameters"
    if [ -n "$side" ]; then
      (cd "$full" && "$qtshare" --two-sided </dev/null >stdout 2>stderr)
    else
      (cd "$full" && "$qtshare" </dev/null >stdout 2>stderr)
    fi
    diff <(report "$run/stdout") <(report "$full/stdout") >/dev/null ||
      bad "$name --adaptive $h $side: stdout differs from a full run of $done_ permutations"
    for f in "$run"/*; do
      g=$(basename "$f")
      case $g in stdout | stderr | qtshare.log | parameters) continue ;; esac
      cmp -s "$f" "$full/$g" || bad "$name --adaptive $h $side: $g differs from a full run of $done_ permutations"
    done
  done
done

# Two-sided: same layout, every p-value of the report in [0, 1].
run=$work/two-sided-effect
cp -r "$cases/effect/input" "$run"
(cd "$run" && "$qtshare" --two-sided </dev/null >stdout 2>stderr) || bad "two-sided: exit status"
diff <(sed -E 's/[0-9]+\.[0-9]{6}$/P/' "$run/stdout") <(sed -E 's/[0-9]+\.[0-9]{6}$/P/' "$cases/effect/expected/stdout") \
  >/dev/null || bad "two-sided: the report's layout differs"
[ "$(log "$run" test) $(log "$run" adaptive)" = "two-sided 0" ] || bad "two-sided: qtshare.log"

# Refusals: nothing runs, nothing is written, exit status 2, one message.
for args in "--adaptive 0" "--adaptive -3" "--adaptive x" "--adaptive 1.5" "--adaptive" "--adaptive 2147483648" \
  "--two-sided=yes" "--two-sided --two-sided"; do
  run=$work/refuse
  rm -rf "$run"
  cp -r "$cases/effect/input" "$run"
  # shellcheck disable=SC2086
  (cd "$run" && "$qtshare" $args </dev/null >stdout 2>stderr; echo $? >status)
  [ "$(cat "$run/status")" = 2 ] || bad "'$args': exit status $(cat "$run/status"), not 2"
  [ -s "$run/stdout" ] && bad "'$args': wrote to standard output"
  grep -q '^qtshare: ' "$run/stderr" || bad "'$args': no 'qtshare: ' message"
  [ -e "$run/qtshare.log" ] && bad "'$args': wrote qtshare.log"
  [ -e "$run/$(sed -n 5p "$run/parameters" | awk '{ print $2 }')" ] && bad "'$args': ran"
done

# A stale log: a later run without options, or one that stops, leaves none.
run=$work/stale
cp -r "$cases/recombinants/input" "$run"
(cd "$run" && "$qtshare" --two-sided </dev/null >/dev/null 2>&1 && [ -f qtshare.log ] &&
  "$qtshare" </dev/null >stdout 2>stderr) || bad "stale: runs"
[ -e "$run/qtshare.log" ] && bad "stale: a run without options kept an earlier run's qtshare.log"
cmp -s "$run/stdout" "$cases/recombinants/expected/stdout" || bad "stale: stdout differs"
run=$work/stale-stop
cp -r "$cases/typing-error-stop/input" "$run"
printf 'version\t0\n' >"$run/qtshare.log"
(cd "$run" && "$qtshare" --two-sided </dev/null >/dev/null 2>&1)
[ -e "$run/qtshare.log" ] && bad "stale: a run that stopped kept an earlier run's qtshare.log"

[ "$failures" = 0 ] && echo "test options: all passed"
[ "$failures" = 0 ]
