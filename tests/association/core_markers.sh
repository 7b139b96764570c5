#!/usr/bin/env bash
# Whole runs with --core-markers FIRST-LAST (a window's core):
#  - each core marker's report line and marker statistics are the run's over
#    every marker, byte for byte, one- and two-sided, with the allele test and
#    on X; the other markers' p-values are NA and their statistics kept;
#  - with --adaptive H the core markers' p-values are those of a run without
#    the stop over the permutations the stop did;
#  - a core of every marker gives the bytes of the run without it;
#  - 1 and 15 threads give the same bytes; the option is in qtshare.log and
#    the record;
#  - bad ranges are refused before anything is written.
#   core_markers.sh QTSHARE CASES X_FIXTURES
set -u
qtshare=$(readlink -f "${1:?usage: core_markers.sh QTSHARE CASES X_FIXTURES}")
cases=$(readlink -f "$2")
xfix=$(readlink -f "$3")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
bad() { echo "FAIL $*"; failures=$((failures + 1)); }
log() { awk -F'\t' -v k="$2" '$1 == k { print $2 }' "$1/qtshare.log"; }
output_of() { sed -n 5p "$1/parameters" | awk '{ print $2 }'; }

# A run folder: NAME SOURCE [x]
folder() {
  rm -rf "$work/$1"
  if [ "${3:-}" = x ]; then
    mkdir "$work/$1" && cp "$xfix/parameters" "$xfix/x_sexes.txt" "$work/$1/" && cp "$xfix/x.dat" "$work/$1/ped.dat"
  else
    cp -r "$2" "$work/$1"
  fi
}
# Runs qtshare in folder NAME with the remaining arguments.
run() {
  local dir=$work/$1
  shift
  (cd "$dir" && "$qtshare" "$@" </dev/null >stdout 2>stderr; echo $? >status)
}
# The report lines of markers A..B (the lines "Nth marker  P").
lines() { grep 'th marker' "$1" | awk -v a="$2" -v b="$3" 'NR >= a && NR <= b'; }

# case | x? | core | options
table="large-families||9-28|
large-families||9-28|--two-sided
large-families||1-20|--allele-test
large-families||21-40|--allele-test --two-sided
multiallelic||2-3|--allele-test
effect||5-5|
x||2-3|--x-chromosome x_sexes.txt --allele-test"
while IFS='|' read -r name x core opts; do
  src=$cases/$name/input
  [ "$name" = x ] && x=x
  label="$name $opts --core-markers $core"
  folder full "$src" "$x"
  # shellcheck disable=SC2086
  run full $opts --marker-stats ms.tsv
  n=$(grep -c 'th marker' "$work/full/stdout")
  a=${core%-*} b=${core#*-}
  for threads in 1 15; do
    folder core-$threads "$src" "$x"
    # shellcheck disable=SC2086
    run core-$threads $opts --marker-stats ms.tsv --core-markers "$core" --threads "$threads"
    [ "$(cat "$work/core-$threads/status")" = 0 ] || bad "$label: exit status"
  done
  c=$work/core-1
  out=$(output_of "$c")
  for f in stdout stderr ms.tsv "$out"; do
    cmp -s "$c/$f" "$work/core-15/$f" || bad "$label: $f differs between 1 and 15 threads"
  done
  [ -s "$c/stderr" ] && bad "$label: standard error not empty"
  for f in stdout "$out"; do
    [ "$(lines "$c/$f" "$a" "$b")" = "$(lines "$work/full/$f" "$a" "$b")" ] || bad "$label: $f core lines differ"
    [ "$(grep -c 'th marker  NA$' "$c/$f")" = $((n - (b - a + 1))) ] || bad "$label: $f flank lines not NA"
  done
  # The table before the report is the full run's.
  cmp -s <(sed '/The pvalues of the tests/,$d' "$c/$out") <(sed '/The pvalues of the tests/,$d' "$work/full/$out") ||
    bad "$label: the haplotype table differs"
  paste "$c/ms.tsv" "$work/full/ms.tsv" | awk -F'\t' -v a="$a" -v b="$b" -v l="$label" 'NR > 1 {
      m = NR - 1; core = m >= a && m <= b; n = NF / 2
      for (k = 1; k <= n; k++) {
        # The p-values (columns 5 and 6) are NA at the flanks.
        want = (core || (k != 5 && k != 6)) ? $(k + n) : "NA"
        if ($k != want) { print "FAIL " l ": ms.tsv marker " m " column " k ": " $k " vs " want; bad = 1 }
      } } END { exit bad }' || failures=$((failures + 1))
  [ "$(log "$c" core_markers)" = "$core" ] || bad "$label: qtshare.log core_markers"
  grep -qx "core_markers	$core" "$c/.qtshare.record" || bad "$label: record has no core_markers"

  # Every marker: the bytes of the run without the option.
  folder all "$src" "$x"
  # shellcheck disable=SC2086
  run all $opts --marker-stats ms.tsv --core-markers "1-$n"
  for f in stdout stderr ms.tsv "$out"; do
    cmp -s "$work/all/$f" "$work/full/$f" || bad "$label: a core of every marker: $f differs"
  done
done <<<"$table"

# The stop: with --adaptive H the core markers' p-values are those of the
# permutations done, as a run of that many permutations without the stop
# gives them.
while IFS='|' read -r opts core; do
  a=${core%-*} b=${core#*-}
  src=$cases/large-families/input
  folder stop "$src"
  # shellcheck disable=SC2086
  run stop $opts --core-markers "$core" --adaptive 40
  done_=$(log "$work/stop" permutations)
  [ "$done_" -lt 2000 ] || bad "adaptive $opts: the stop was not reached ($done_)"
  folder fixed "$src"
  awk -v d="$done_" 'prev ~ /^Number of permutations/ { $0 = d } { print; prev = $0 }' "$src/parameters" \
    >"$work/fixed/parameters"
  # shellcheck disable=SC2086
  run fixed $opts --core-markers "$core"
  [ "$(lines "$work/stop/stdout" "$a" "$b")" = "$(lines "$work/fixed/stdout" "$a" "$b")" ] ||
    bad "adaptive $opts: core p-values differ from $done_ permutations without the stop"
  [ "$(grep '^Overall' "$work/stop/stdout")" = "$(grep '^Overall' "$work/fixed/stdout")" ] ||
    bad "adaptive $opts: overall differs from $done_ permutations without the stop"
done <<'EOF_'
|11-30
--allele-test --two-sided|1-15
EOF_

# Refusals: exit 2 for a malformed range, 1 for one beyond the map or a run
# without a test; one message, nothing written.
while IFS='|' read -r range want message; do
  folder refuse "$cases/effect/input"
  run refuse --core-markers="$range"
  out=$(output_of "$work/refuse")
  [ "$(cat "$work/refuse/status")" = "$want" ] || bad "'$range': exit $(cat "$work/refuse/status"), not $want"
  grep -qF "qtshare: $message" "$work/refuse/stderr" || bad "'$range': message: $(head -1 "$work/refuse/stderr")"
  [ -e "$work/refuse/$out" ] && bad "'$range': ran"
done <<'EOF_'
0-3|2|--core-markers: expected FIRST-LAST, marker numbers with 1 <= FIRST <= LAST, found "0-3"
5-4|2|--core-markers: expected FIRST-LAST, marker numbers with 1 <= FIRST <= LAST, found "5-4"
5|2|--core-markers: expected FIRST-LAST, marker numbers with 1 <= FIRST <= LAST, found "5"
+2-5|2|--core-markers: expected FIRST-LAST, marker numbers with 1 <= FIRST <= LAST, found "+2-5"
2- 5|2|--core-markers: expected FIRST-LAST, marker numbers with 1 <= FIRST <= LAST, found "2- 5"
|2|--core-markers: expected FIRST-LAST, marker numbers with 1 <= FIRST <= LAST, found ""
3-13|1|--core-markers: expected markers from 1 to 12, the markers of the parameters file, found "3-13"
EOF_
folder notest "$cases/estimate-only/input"
run notest --core-markers 1-2
[ "$(cat "$work/notest/status")" = 1 ] || bad "no test: accepted"
grep -q "^qtshare: --core-markers: the parameters ask for no test (analysis type 1, not 2)" "$work/notest/stderr" ||
  bad "no test: message: $(head -1 "$work/notest/stderr")"

[ "$failures" = 0 ] && echo "core markers: all checks passed"
[ "$failures" = 0 ]
