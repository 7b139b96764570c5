#!/usr/bin/env bash
# What a workflow window's test costs with and without --core-markers: a
# window of 20 core and 5 flanking markers on each side (qtshare-simulate
# --plink, then qtshare-import --window 20 --flank 5, as the workflow
# imports it), run on one thread with --allele-test and PERMUTATIONS
# permutations, over every marker and over its core.  Prints each run's
# seconds (wall, user) and the overall p-values, then the mean of the runs
# and the ratio (the user seconds are counted in hundredths: many short runs
# give their mean to a few thousandths).
#
# Usage: bench/power/core_cost.sh [BUILD_DIR] [FAMILIES] [PERMUTATIONS] [RUNS]
#        defaults: build 2000 10000 10 (trios, 60 markers simulated; the
#        second window holds 30 markers, its core markers 6-25)
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
families=${2:-2000} permutations=${3:-10000} runs=${4:-10}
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
awk -F'\t' '{ w[$1] += $2; u[$1] += $3; n[$1]++ }
  END { wa = w["all"] / n["all"]; wc = w["core"] / n["core"]; ua = u["all"] / n["all"]; uc = u["core"] / n["core"]
        printf "mean of %d runs each: wall every marker %.3f s, core %.3f s (%.2f x); user %.3f s, %.3f s (%.2f x)\n",
               n["all"], wa, wc, wc / wa, ua, uc, uc / ua }' times.tsv
