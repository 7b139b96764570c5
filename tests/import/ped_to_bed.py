"""ped_to_bed.py IN OUT: writes the PLINK binary fileset OUT.bed/.bim/.fam
from the text fileset IN.ped/.map, for the import tests.  The alleles of each
SNP are taken in the order they first appear in the .ped; A1 is the first on
even-numbered SNPs (from 0) and the second on odd ones, so that A1/A2 are not
PLINK's choice."""
import sys

src, dst = sys.argv[1], sys.argv[2]
lines = [l.split() for l in open(src + ".ped") if l.strip()]
snps = [l.split() for l in open(src + ".map") if l.strip()]
bim, bed = [], bytearray(b"\x6c\x1b\x01")
for k, s in enumerate(snps):
    calls = [(l[6 + 2 * k], l[7 + 2 * k]) for l in lines]
    seen = []
    for c in calls:
        for a in c:
            if a != "0" and a not in seen:
                seen.append(a)
    seen += ["0"] * (2 - len(seen))
    a1, a2 = (seen[0], seen[1]) if k % 2 == 0 else (seen[1], seen[0])
    bim.append("\t".join([s[0], s[1], s[2], s[3], a1, a2]))
    row = bytearray((len(lines) + 3) // 4)
    for i, (x, y) in enumerate(calls):
        # 00 A1/A1, 01 missing, 10 A1/A2, 11 A2/A2, first sample lowest
        code = 1 if "0" in (x, y) else {0: 0, 1: 2, 2: 3}[(x == a2) + (y == a2)]
        row[i // 4] |= code << (2 * (i % 4))
    bed += row
open(dst + ".bim", "w").write("\n".join(bim) + "\n")
open(dst + ".bed", "wb").write(bed)
open(dst + ".fam", "w").write("".join(" ".join(l[:6]) + "\n" for l in lines))
