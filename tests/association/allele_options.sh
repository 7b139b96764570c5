#!/usr/bin/env bash
# Whole runs with --allele-test and --marker-stats FILE:
#  - --marker-stats alone leaves every conformance case's standard output,
#    standard error and files byte for byte as without it; FILE has a row per
#    marker whose sharing p-value is the report's, and NA allele columns;
#  - --allele-test keeps the report's layout, fills the allele columns, and
#    gives the same bytes at 1 and 4 threads; the allele named is 1 at a
#    biallelic marker, one of the marker's codes that its haplotypes carry
#    at a marker of more, and NA exactly where the allele statistic is 0;
#  - bad file names are refused before anything is written;
#  - a 200-marker window of 500 families warns that phase is unresolved, a
#    20-marker one does not.
set -u
qtshare=$(readlink -f "${1:?usage: allele_options.sh QTSHARE QTSHARE-SIMULATE}")
simulate=$(readlink -f "${2:?usage: allele_options.sh QTSHARE QTSHARE-SIMULATE}")
here=$(cd "$(dirname "$0")" && pwd)
cases=$here/../conformance/cases
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
bad() { echo "FAIL $*"; failures=$((failures + 1)); }
log() { awk -F'\t' -v k="$2" '$1 == k { print $2 }' "$1/qtshare.log"; }
header=$(printf 'marker\tsharing_statistic\tallele_statistic\tinformative_families\tsharing_p\tallele_p\tallele')

for dir in "$cases"/*/; do
  name=$(basename "$dir")
  run=$work/$name
  cp -r "$dir/input" "$run"
  (cd "$run" && "$qtshare" --marker-stats ms.tsv </dev/null >stdout 2>stderr; echo $? >exit-status)
  if ! grep -q '^Overall' "$dir/expected/stdout"; then
    # No test, or a run that stops: no file, and a test that is not asked for is refused.
    [ -e "$run/ms.tsv" ] && bad "$name: wrote ms.tsv without a test"
    continue
  fi
  for want in "$dir"/expected/*; do
    f=$(basename "$want")
    cmp -s "$want" "$run/$f" || bad "$name --marker-stats: $f differs from the run without options"
  done
  [ -s "$run/stderr" ] && bad "$name: standard error not empty"
  [ "$(head -1 "$run/ms.tsv")" = "$header" ] || bad "$name: ms.tsv header"
  markers=$(grep -c 'th marker' "$dir/expected/stdout")
  [ "$(($(wc -l <"$run/ms.tsv") - 1))" = "$markers" ] || bad "$name: ms.tsv rows"
  # The sharing p-values are the report's (printed %f there, %.6g here).
  paste <(tail -n +2 "$run/ms.tsv") <(grep 'th marker' "$dir/expected/stdout" | awk '{ print $3 }') |
    awk -F'\t' -v n="$name" '{ d = $5 - $8; if (d < 0) d = -d
      if ($1 != NR || $3 != "NA" || $6 != "NA" || $7 != "NA" || d > 5e-7 || $4 !~ /^[0-9]+$/) { print "FAIL " n ": ms.tsv row " NR ": " $0; bad = 1 } }
      END { exit bad }' || failures=$((failures + 1))
  [ "$(log "$run" allele_test)" = 0 ] || bad "$name: qtshare.log allele_test"
  [ -n "$(log "$run" phase_confident)" ] || bad "$name: qtshare.log has no phase_confident"
done

# The allele test: same layout, p-values in [0, 1], the same bytes at 1 and 4 threads.
for threads in 1 4; do
  run=$work/allele-$threads
  cp -r "$cases/large-families/input" "$run"
  (cd "$run" && "$qtshare" --allele-test --marker-stats ms.tsv --threads "$threads" </dev/null >stdout 2>stderr) ||
    bad "allele test, $threads threads: exit status"
done
for f in stdout stderr ms.tsv result4242.txt; do
  cmp -s "$work/allele-1/$f" "$work/allele-4/$f" || bad "allele test: $f differs between 1 and 4 threads"
done
diff <(sed -E 's/[0-9]+\.[0-9]{6}$/P/' "$work/allele-1/stdout") \
  <(sed -E 's/[0-9]+\.[0-9]{6}$/P/' "$cases/large-families/expected/stdout") >/dev/null ||
  bad "allele test: the report's layout differs"
tail -n +2 "$work/allele-1/ms.tsv" | awk -F'\t' '$3 == "NA" || $6 == "NA" || $6 < 0 || $6 > 1 { bad = 1 } END { exit bad }' ||
  bad "allele test: allele columns"
[ "$(log "$work/allele-1" allele_test)" = 1 ] || bad "allele test: qtshare.log allele_test"

# The allele each statistic counts, at biallelic markers and at markers of up
# to 4 alleles: 1 where there are two; otherwise a code below the marker's
# allele count (line 13 of parameters) that a haplotype of the run's table
# carries there; NA exactly where the statistic is 0.
for name in large-families large-lowpos multiallelic; do
  run=$work/named-$name
  cp -r "$cases/$name/input" "$run"
  output=$(sed -n 5p "$run/parameters" | awk '{ print $2 }')
  (cd "$run" && "$qtshare" --allele-test --marker-stats ms.tsv </dev/null >stdout 2>stderr) || bad "$name, allele test: exit status"
  [ "$(head -1 "$run/ms.tsv")" = "$header" ] || bad "$name, allele test: ms.tsv header"
  awk -F'\t' -v n="$name" -v counts="$(sed -n 13p "$run/parameters")" '
    FILENAME == ARGV[1] && /^Haplotype No\./ { table = 1; next }
    FILENAME == ARGV[1] && table && /^Then/ { table = 0 }
    FILENAME == ARGV[1] { if (table) for (m = 2; m < split($0, h, " "); m++) carried[m - 1, h[m]] = 1; next }
    FNR == 1 { split(counts, K, " "); next }
    { m = $1; named++
      ok = $7 == "NA" ? $3 == 0 : $3 != 0 && $7 ~ /^[0-9]+$/ && (K[m] == 2 ? $7 == 1 : $7 < K[m] && carried[m, $7])
      if (!ok) { print "FAIL " n ": ms.tsv marker " m " (" K[m] " alleles): " $0; bad = 1 } }
    END { if (named == 0) { print "FAIL " n ": no markers"; bad = 1 }; exit bad }' "$run/$output" "$run/ms.tsv" ||
    failures=$((failures + 1))
done

# Refusals: a name that is an input, the output or a folder, or none at all.
output=$(sed -n 5p "$cases/effect/input/parameters" | awk '{ print $2 }')
for args in "--marker-stats $output" "--marker-stats parameters" "--marker-stats qtshare.log" "--marker-stats ." \
  "--marker-stats="; do
  run=$work/refuse
  rm -rf "$run"
  cp -r "$cases/effect/input" "$run"
  # shellcheck disable=SC2086
  (cd "$run" && "$qtshare" $args </dev/null >stdout 2>stderr; echo $? >status)
  [ "$(cat "$run/status")" != 0 ] || bad "'$args': accepted"
  [ "$(grep -c '^qtshare: ' "$run/stderr")" = 1 ] || bad "'$args': not one 'qtshare: ' message"
  [ -e "$run/$output" ] && bad "'$args': ran"
done
cmp -s "$work/refuse/parameters" "$cases/effect/input/parameters" || bad "a refused run changed parameters"

# Phase: resolved in a short window, not in a long one.
for markers in 20 200; do
  run=$work/phase-$markers
  "$simulate" --out "$run" --families 500 --offspring 2 --effect 0.5 --effect-allele 0 --seed 7 \
    --permutations 20 --markers "$markers" >/dev/null || bad "simulate $markers markers"
  (cd "$run" && "$qtshare" </dev/null >stdout 2>stderr && "$qtshare" --marker-stats ms.tsv </dev/null >/dev/null 2>stderr-log) ||
    bad "phase, $markers markers: exit status"
done
[ -s "$work/phase-20/stderr" ] && bad "20 markers: a warning: $(cat "$work/phase-20/stderr")"
[ "$(log "$work/phase-20" phase_warning)" = 0 ] || bad "20 markers: qtshare.log phase_warning"
grep -q 'phase is poorly resolved.*use a shorter window' "$work/phase-200/stderr" || bad "200 markers: no phase warning"
grep -q 'warning' "$work/phase-200/stdout" && bad "200 markers: the warning went to standard output"
[ "$(log "$work/phase-200" phase_warning)" = 1 ] || bad "200 markers: qtshare.log phase_warning"
[ "$(log "$work/phase-200" founder_chromosomes)" = 2000 ] || bad "200 markers: founder_chromosomes"

# The note of a one-sided run with a strongly negative statistic: due exactly
# when 2 x markers x exp(-n T^2 / 2) < 0.05 for the most negative T (n the
# families) while the one-sided overall p-value is above 0.05, worked here
# from the file's statistics; an effect of the minor allele (which makes the
# transmitted haplotypes share less) gives one, the two-sided test none.
run=$work/negative
"$simulate" --out "$run" --families 300 --offspring 2 --markers 20 --effect 1 --effect-allele 1 --seed 2 \
  --permutations 1000 >/dev/null || bad "simulate the negative case"
(cd "$run" && "$qtshare" --marker-stats ms.tsv </dev/null >stdout 2>stderr && "$qtshare" --two-sided </dev/null >two.out 2>two.err) ||
  bad "negative case: exit status"
due=$(awk -F'\t' -v p="$(awk '$1 == "Overall" { print $2 }' "$run/stdout")" 'NR > 1 { k++; if ($2 < t) { t = $2; m = $1 } }
  END { b = 2 * k * exp(-300 * t * t / 2); if (p > 0.05 && t < 0 && b < 0.05) print m; else print 0 }' "$run/ms.tsv")
[ "$due" != 0 ] || bad "negative case: the simulated study no longer has a strongly negative statistic"
if [ "$due" != 0 ]; then
  grep -q "^qtshare: note: the statistic at marker $due is strongly negative.*--two-sided" "$run/stderr" ||
    bad "negative case: no note for marker $due: $(cat "$run/stderr")"
fi
grep -q note "$run/stdout" && bad "negative case: the note went to standard output"
[ -s "$run/two.err" ] && bad "negative case: a two-sided run gave a note"

[ "$failures" = 0 ] && echo "allele options: all passed"
[ "$failures" = 0 ]
