#!/usr/bin/env bash
# Times qtshare-plot's three pictures and its study report on a simulated
# genome-wide table and prints each one's time and size.
#   bench/plot/plot.sh BUILD_DIR [ROWS]      (ROWS defaults to 1000000)
# The table: 22 chromosomes, windows of 50 SNPs, 10^6 permutations, p-values
# uniform on k/10^6 (a printed 0 becomes "<" at 1/10^6) and three peaks.
set -euo pipefail
build=${1:?usage: plot.sh BUILD_DIR [ROWS]}
rows=${2:-1000000}
plot="$build/tools/plot/qtshare-plot"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
keep=${KEEP:-}  # a folder to keep the pictures in

python3 - "$rows" "$work/study" <<'PY'
import math, random, sys
rows, prefix = int(sys.argv[1]), sys.argv[2]
random.seed(20261222)
n, per_window, chroms = 1_000_000, 50, 22
peaks = {(3, 0.4): 9, (11, 0.7): 6, (17, 0.2): 4.5}  # (chromosome, place) -> -log10 p at the top
per_chrom = rows // chroms
windows = []
with open(prefix + ".snps.tsv", "w") as f:
    f.write("CHR\tBP\tSNP\tA1\tA2\tA1_FREQ\tA2_FREQ\tSTAT\tDIRECTION\tALLELE_STAT\tNFAM\tP\tP_BOUND\tSE\t"
            "PERMUTATIONS\tTEST\tWINDOW\n")
    k = 0
    for c in range(1, chroms + 1):
        count = per_chrom + (rows - per_chrom * chroms if c == chroms else 0)
        step = (250_000_000 - 10_000 * c) // count
        for j in range(count):
            k += 1
            w = str((k - 1) // per_window + 1)
            if not windows or windows[-1][0] != w:
                windows.append([w, str(c), 1.0])
            p = random.randint(0, n) / n
            for (pc, place), top in peaks.items():
                d = abs(j / count - place) * 400
                if pc == c and d < 1:
                    p = min(p, 10 ** -(top * (1 - d)) * random.uniform(0.5, 2))
                    p = round(p * n) / n
            bound = "<" if p == 0 else "="
            shown = 1 / n if p == 0 else p
            se = 0 if p in (0, 1) else math.sqrt(p * (1 - p) / n)
            windows[-1][2] = min(windows[-1][2], shown)
            f.write(f"{c}\t{1000 + j * step}\trs{k}\tG\tA\tNA\tNA\tNA\tNA\tNA\tNA\t{shown:.6g}\t{bound}\t{se:.3g}\t{n}\t"
                    f"one-sided\t{w}\n")
with open(prefix + ".windows.tsv", "w") as f:
    f.write("WINDOW\tCHR\tFIRST_BP\tLAST_BP\tMARKERS\tCORE_MARKERS\tP\tP_BOUND\tSE\tPERMUTATIONS\tMIN_P\t"
            "MIN_P_BOUND\tMIN_P_SNP\tTEST\tHAPLOTYPES\tFOUNDER_CHROMOSOMES\tPHASE_CONFIDENT\tPHASE_WARNING\n")
    for w, c, p in windows:
        o = min(1, p * 10)
        f.write(f"{w}\t{c}\t0\t0\t{per_window}\t{per_window}\t{o:.6g}\t=\t0\t{n}\t{p:.6g}\t=\t.\tone-sided\tNA\tNA\tNA\tNA\n")
PY
echo "table: $rows rows, $(du -h "$work/study.snps.tsv" | cut -f1); load: $(uptime | sed 's/.*load average: //')"
for what in manhattan qq region report; do
  extra=()
  [ "$what" = region ] && extra=(--window w00001)
  out=$work/$what.svg
  [ "$what" = report ] && out=$work/report.html
  start=$(date +%s%N)
  "$plot" "$what" "$work/study.snps.tsv" "${extra[@]}" -o "$out" >/dev/null
  ms=$((($(date +%s%N) - start) / 1000000))
  printf '%-10s %4d.%03d s  %9d bytes\n' "$what" $((ms / 1000)) $((ms % 1000)) "$(stat -c %s "$out")"
done
if [ -n "$keep" ]; then mkdir -p "$keep" && cp "$work"/*.svg "$keep"/; fi
