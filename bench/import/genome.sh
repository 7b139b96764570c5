#!/usr/bin/env bash
# Peak memory and time of a genome-wide import from a PLINK .bed, made
# cheaply at any size: qtshare-simulate makes one block of BLOCK markers for
# FAMILIES trios, PLINK 1.9 turns it into a .bed, and the block is repeated
# (its bytes copied) until the fileset has SNPS variants, spread evenly over
# CHROMOSOMES chromosomes at increasing positions.
#
#   bench/import/genome.sh BUILD_DIR [IMPORT_OPTION...]
#
# Settings from the environment (defaults in brackets): SNPS [1000000]
# FAMILIES [10000] BLOCK [2000] CHROMOSOMES [22] WINDOW [20] FLANK [5]
# THREADS [all CPUs] WORK [a new folder in the current one; the import's output needs about
# 4 bytes x 3 FAMILIES x SNPS x (1 + 2 FLANK / WINDOW) of disk] KEEP [0: remove WORK]
# Extra options go to qtshare-import (e.g. --chr 1 to write one chromosome of the genome read).
# Prints the command, its wall time, its peak resident memory (GNU time's
# "Maximum resident set size") and the load average before and after.
# With BY_CHROMOSOME=1 the genome is imported one chromosome at a time (--chr
# 1, 2, ...), each chromosome's folders removed before the next is written,
# so that a genome whose folders need more disk than the machine has can be
# imported whole: a line per chromosome, then the sum of the wall times and
# the largest peak.
# Needs plink1.9 (Debian package plink1.9) and GNU time (Debian package time).
set -euo pipefail
build=$(cd "${1:?usage: $0 BUILD_DIR [IMPORT_OPTION...]}" && pwd)
shift
here=$(cd "$(dirname "$0")" && pwd)
snps=${SNPS:-1000000} families=${FAMILIES:-10000} block=${BLOCK:-2000} chromosomes=${CHROMOSOMES:-22}
window=${WINDOW:-20} flank=${FLANK:-5} threads=${THREADS:-$(nproc)}
command -v plink1.9 >/dev/null || { echo "genome.sh: plink1.9 not found (Debian package plink1.9)" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "genome.sh: /usr/bin/time not found (Debian package time)" >&2; exit 1; }
work=${WORK:-$(mktemp -d "$PWD/import-bench.XXXXXX")}
mkdir -p "$work"
[ "${KEEP:-0}" = 1 ] || trap 'rm -rf "$work"' EXIT

"$build/tools/simulate/qtshare-simulate" --out "$work/sim" --families "$families" --markers "$block" \
  --spacing 1000 --seed 1 >/dev/null
"$here/../plink/to-plink.sh" "$work/sim" "$work/block" >/dev/null
plink1.9 --file "$work/block" --make-bed --allow-no-sex --out "$work/block" >/dev/null
bytes=$((($(wc -l <"$work/block.fam") + 3) / 4))
repeats=$(((snps + block - 1) / block))
{
  head -c 3 "$work/block.bed"
  for _ in $(seq "$repeats"); do tail -c +4 "$work/block.bed"; done
} | head -c $((3 + snps * bytes)) >"$work/genome.bed"
cp "$work/block.fam" "$work/genome.fam"
awk -v snps="$snps" -v block="$block" -v per=$(((snps + chromosomes - 1) / chromosomes)) '
  { a1[NR] = $5; a2[NR] = $6 }
  END { for (i = 0; i < snps; i++) { c = 1 + int(i / per); print c, "s" i + 1, 0, 1000 + 1000 * (i - (c - 1) * per), a1[1 + i % block], a2[1 + i % block] } }
' "$work/block.bim" >"$work/genome.bim"

# import LABEL [IMPORT_OPTION...]: one import into $work/out, its figures in
# $wall_s (seconds), $peak (kB) and $written
import() {
  local label=$1 load_before
  shift
  load_before=$(cut -d' ' -f1-3 /proc/loadavg)
  command=("$build/tools/import/qtshare-import" --bfile "$work/genome" --window "$window" --flank "$flank"
    --threads "$threads" --out "$work/out" "$@")
  echo "+ ${command[*]}"
  /usr/bin/time -v "${command[@]}" 2>"$work/time.txt" >/dev/null || { tail -5 "$work/time.txt"; exit 1; }
  wall=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$work/time.txt")
  wall_s=$(awk -v t="$wall" 'BEGIN { n = split(t, p, ":"); s = 0; for (i = 1; i <= n; i++) s = 60 * s + p[i]; print s }')
  peak=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time.txt")
  written=$(du -sh "$work/out" | cut -f1)
  printf '%s, %s threads: %s wall, peak %.2f GB resident, %s written (load before %s, after %s)\n' \
    "$label" "$threads" "$wall" "$(awk -v k="$peak" 'BEGIN { print k * 1024 / 1e9 }')" "$written" \
    "$load_before" "$(cut -d' ' -f1-3 /proc/loadavg)"
}

what="$snps SNPs x $families trios on $chromosomes chromosomes"
if [ "${BY_CHROMOSOME:-0}" != 1 ]; then
  import "$what" "$@"
  exit 0
fi
total=0 top=0
for c in $(seq "$chromosomes"); do
  rm -rf "$work/out"
  import "$what, chromosome $c" --chr "$c" "$@"
  total=$(awk -v a="$total" -v b="$wall_s" 'BEGIN { print a + b }')
  [ "$peak" -le "$top" ] || top=$peak
done
rm -rf "$work/out"
printf '%s, one chromosome at a time, %s threads: %.1f s wall in all, largest peak %.2f GB resident\n' \
  "$what" "$threads" "$total" "$(awk -v k="$top" 'BEGIN { print k * 1024 / 1e9 }')"
