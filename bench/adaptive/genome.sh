#!/usr/bin/env bash
# A simulated genome-wide study run twice, with a fixed number of
# permutations per window and with qtshare --adaptive H: total time, the
# permutations done, and the windows below the Bonferroni line 0.05 / windows
# in each run, which must be the same.
#
# The study: CHROMOSOMES regions simulated by qtshare-simulate on the same
# family structure, one effect (or none) per region at its middle marker
# (allele 0), joined into one PLINK text fileset whose trait is the sum of the
# regions' traits (so each region's effect acts against the noise of all), and
# imported in windows by qtshare-import.
#
# Usage: bench/adaptive/genome.sh [BUILD_DIR]      (default BUILD_DIR: build)
# Settings from the environment (defaults in brackets):
#   CHROMOSOMES [4]  MARKERS [300] per chromosome  FAMILIES [500] trios
#   EFFECTS ["3 0 1.5 0"]  effect per copy of allele 0, one per chromosome
#   WINDOW [10]  FLANK [3]  PERMU [10000]  H [10]  SEED [7000]
#   JOBS [6] windows at once, one thread each   WORK [a new temporary folder]  KEEP [0]
# Needs GNU parallel (Debian package parallel).
set -euo pipefail

build=$(cd "${1:-build}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
sim=$build/tools/simulate/qtshare-simulate
import=$build/tools/import/qtshare-import
qtshare=$build/qtshare
chromosomes=${CHROMOSOMES:-4}
markers=${MARKERS:-300}
families=${FAMILIES:-500}
read -r -a effects <<<"${EFFECTS:-3 0 1.5 0}"
window=${WINDOW:-10}
flank=${FLANK:-3}
permu=${PERMU:-10000}
h=${H:-10}
seed=${SEED:-7000}
jobs=${JOBS:-6}
for tool in "$sim" "$import" "$qtshare"; do
  [ -x "$tool" ] || { echo "genome.sh: $tool not found; build first" >&2; exit 1; }
done
command -v parallel >/dev/null || { echo "genome.sh: GNU parallel not found (Debian package parallel)" >&2; exit 1; }
[ "${#effects[@]}" -ge "$chromosomes" ] || { echo "genome.sh: EFFECTS needs $chromosomes values" >&2; exit 1; }
work=${WORK:-$(mktemp -d)}
mkdir -p "$work"
[ "${KEEP:-0}" = 1 ] || trap 'rm -rf "$work"' EXIT

# The regions, as PLINK text.
for c in $(seq 1 "$chromosomes"); do
  "$sim" --out "$work/sim/chr$c" --families "$families" --markers "$markers" --effect "${effects[$((c - 1))]}" \
    --effect-marker 0 --effect-allele 0 --seed $((seed + c)) >/dev/null
  "$here/../plink/to-plink.sh" "$work/sim/chr$c" "$work/sim/chr$c/plink"
done
# One fileset: the members of region 1 with the regions' summed traits and
# all regions' genotypes side by side; the map's chromosome is the region.
paste -d '\t' $(for c in $(seq 1 "$chromosomes"); do echo "$work/sim/chr$c/plink.ped"; done) |
  awk -F'\t' '{
    split($1, f, / +/)
    trait = 0
    for (c = 1; c <= NF; c++) { split($c, g, / +/); if (g[6] == -9) trait = -9; else if (trait != -9) trait += g[6] }
    line = f[1] " " f[2] " " f[3] " " f[4] " " f[5] " " trait
    for (c = 1; c <= NF; c++) { n = split($c, g, / +/); for (i = 7; i <= n; i++) if (g[i] != "") line = line " " g[i] }
    print line
  }' >"$work/study.ped"
for c in $(seq 1 "$chromosomes"); do
  awk -v c="$c" '{ print c, "c" c "_" $2, $3, $4 }' "$work/sim/chr$c/plink.map"
done >"$work/study.map"
"$import" --file "$work/study" --window "$window" --flank "$flank" --permu "$permu" --out "$work/fixed" 2>/dev/null
nwin=$(($(wc -l <"$work/fixed/manifest.tsv") - 1))
cp -r "$work/fixed" "$work/adaptive"

echo "study: $chromosomes chromosomes x $markers markers, $families trios, effects ${effects[*]:0:$chromosomes}" \
     "(allele 0, middle marker); $nwin windows of $window core + $flank flank markers; permu $permu; H $h;" \
     "$jobs windows at once, one thread each"
run_all() {  # FOLDER ARGS...: every window of FOLDER, timed
  local dir=$1
  shift
  local start end
  start=$(date +%s.%N)
  tail -n +2 "$dir/manifest.tsv" | cut -f2 |
    parallel -j "$jobs" "cd '$dir'/{} && '$qtshare' --threads 1 $* </dev/null >stdout.txt 2>stderr.txt"
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.1f", b - a }'
}
echo "load before: $(uptime)"
t_fixed=$(run_all "$work/fixed")
t_adaptive=$(run_all "$work/adaptive" --adaptive "$h")
echo "load after: $(uptime)"
"$import" collect "$work/fixed" --out "$work/fixed/" 2>/dev/null
"$import" collect "$work/adaptive" --out "$work/adaptive/" 2>/dev/null

# column NAME of windows.tsv
col() { awk -F'\t' -v name="$2" '!seen { for (i = 1; i <= NF; i++) if ($i == name) k = i; seen = 1; next } { print $k }' "$1/windows.tsv"; }
line=$(awk -v n="$nwin" 'BEGIN { printf "%.6g", 0.05 / n }')
below() { paste <(col "$1" WINDOW) <(col "$1" P) | awk -v t="$line" '$2 + 0 < t { printf "%s ", $1 }'; }
perms() { col "$1" PERMUTATIONS | awk '{ s += $1 } END { print s }'; }
stopped=$(col "$work/adaptive" PERMUTATIONS | awk -v p="$permu" '$1 < p { n++ } END { print n + 0 }')
same=0
for w in $(tail -n +2 "$work/adaptive/manifest.tsv" | cut -f2); do
  if [ "$(awk -F'\t' '$1 == "permutations" { print $2 }' "$work/adaptive/$w/qtshare.log")" = "$permu" ]; then
    cmp -s "$work/fixed/$w/result.txt" "$work/adaptive/$w/result.txt" &&
      cmp -s "$work/fixed/$w/stdout.txt" "$work/adaptive/$w/stdout.txt" && same=$((same + 1))
  fi
done
printf '%-22s %10s %16s %s\n' run 'time (s)' permutations "windows below $line"
printf '%-22s %10s %16s %s\n' "fixed $permu" "$t_fixed" "$(perms "$work/fixed")" "$(below "$work/fixed")"
printf '%-22s %10s %16s %s\n' "--adaptive $h" "$t_adaptive" "$(perms "$work/adaptive")" "$(below "$work/adaptive")"
echo "windows stopped early: $stopped of $nwin; windows not stopped whose output equals the fixed run's: $same of $((nwin - stopped))"
awk -v a="$t_fixed" -v b="$t_adaptive" 'BEGIN { printf "time adaptive / fixed: %.3f\n", b / a }'
if [ "$(below "$work/fixed")" = "$(below "$work/adaptive")" ]; then
  echo "genome-wide conclusions: the same"
else
  echo "genome-wide conclusions: DIFFERENT"
  exit 1
fi
