#!/usr/bin/env bash
# What a workflow window's test costs with and without --core-markers: a
# window of 20 core and 5 flanking markers on each side (qtshare-simulate
# --plink, then qtshare-import --window 20 --flank 5, as the workflow
# imports it), run on one thread with --allele-test and PERMUTATIONS
# permutations, over every marker and over its core.  Prints each run's
# seconds (wall, user) and the overall p-values, then the median of the
# runs and the ratio.
#
# Usage: bench/power/core_cost.sh [BUILD_DIR] [FAMILIES] [PERMUTATIONS] [RUNS]
#        defaults: build 2000 10000 5 (trios, 60 markers simulated; the
#        second window holds 30 markers, its core markers 6-25)
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
families=${2:-2000} permutations=${3:-10000} runs=${4:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
"$build/tools/simulate/qtshare-simulate" --plink study --families "$families" --offspring 1 --markers 60 \
  --permutations "$permutations" --effect 0 --seed 41 >/dev/null
"$build/tools/import/qtshare-import" --bfile study --out imp --window 20 --flank 5 --permu "$permutations" 2>import.err
read -r folder first last core_first core_last < <(awk -F'\t' 'NR > 1 && $5 - $4 + 1 == 30 { print $2, $4, $5, $6, $7; exit }' imp/manifest.tsv)
core=$((core_first - first + 1))-$((core_last - first + 1))
echo "window $folder: $((last - first + 1)) markers, core $core; $families trios, $permutations permutations, --allele-test, 1 thread"
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
for r in $(seq 1 "$runs"); do
  for mode in all core; do
    opt=()
    [ "$mode" = core ] && opt=(--core-markers "$core")
    rm -rf "run-$mode" && cp -r "imp/$folder" "run-$mode"
    (cd "run-$mode" && /usr/bin/time -f '%e %U' -o time.txt "$build/qtshare" --threads 1 --allele-test "${opt[@]}" \
      </dev/null >stdout.txt 2>stderr.txt)
    read -r wall user <"run-$mode/time.txt"
    printf '%s\t%s\t%s\t%s\n' "$mode" "$wall" "$user" "$(awk '/^Overall/ { print $2 }' "run-$mode/stdout.txt")"
  done
done | tee times.tsv
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
awk -F'\t' '{ w[$1, ++n[$1]] = $2; u[$1, n[$1]] = $3 }
  function median(m, a,    i, j, v, k, s) {
    k = n[m]; for (i = 1; i <= k; i++) s[i] = a[m, i]
    for (i = 2; i <= k; i++) { v = s[i]; for (j = i - 1; j >= 1 && s[j] > v; j--) s[j + 1] = s[j]; s[j + 1] = v }
    return k % 2 ? s[(k + 1) / 2] : (s[k / 2] + s[k / 2 + 1]) / 2 }
  END { wa = median("all", w); wc = median("core", w); ua = median("all", u); uc = median("core", u)
        printf "median wall: every marker %.2f s, core %.2f s (%.2f x); user: %.2f s, %.2f s (%.2f x)\n", wa, wc, wc / wa, ua, uc, uc / ua }' times.tsv
