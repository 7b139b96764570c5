# PLINK's filters: --keep/--remove (FID IID), --mind (people), --geno and
# --maf (in the founders) on variants, --extract/--exclude; each one's count
# is logged.  Worked out by hand on three families of four.
source "$(dirname "$0")/common.bash"

# s2: G once among the 12 founder alleles (frequency 1/12).  s3: missing in
# F1 m, F2 f and F3 k2 (3 of 12).  F3 k2 misses s3 and s4 (2 of 4).
cat > t.ped <<'PED'
F1 f 0 0 1 -9   A C  A A  A C  A C
F1 m 0 0 2 -9   A C  A A  0 0  A A
F1 k1 f m 1 1.1 A A  A A  A C  A C
F1 k2 f m 2 2.3 C C  A A  C C  A A
F2 f 0 0 1 -9   A C  A G  0 0  C C
F2 m 0 0 2 -9   A A  A A  A C  A C
F2 k1 f m 1 0.4 A C  A G  A C  A C
F2 k2 f m 2 1.9 A A  A A  C C  C C
F3 f 0 0 1 -9   C C  A A  A A  A C
F3 m 0 0 2 -9   A C  A A  A C  A C
F3 k1 f m 1 3.1 A C  A A  A A  A A
F3 k2 f m 2 0.2 C C  A A  0 0  0 0
PED
printf '1 s1 0 100\n1 s2 0 200\n1 s3 0 300\n1 s4 0 400\n' > t.map
ids() { grep -v '^#' "$1/markers.tsv" | tail -n +2 | cut -f2 | tr '\n' ' '; }
# logged WHAT LINE: the line is on standard error
logged() { grep -qxF "qtshare-import: $2" err && pass || fail "$1: no line \"$2\" in: $(cat err)"; }

run "$import_bin" --file t --mind 0.3 --out mind
logged "--mind" "--mind 0.3: 1 individual with more missing genotypes left without genotypes"
logged "--mind" "3 nuclear families with 5 phenotyped offspring; left out: 0 offspring without a trait, 0 with only one known parent, 1 without genotypes"
[ "$(ids mind)" = "s1 s2 s3 s4 " ] && pass || fail "--mind alone drops no variant: $(ids mind)"

# After --mind, s3 misses 2 of 11 people (above 0.1) and s4 none.
run "$import_bin" --file t --mind 0.3 --geno 0.1 --out mind-geno
logged "--geno" "--geno 0.1: 1 variant with more missing genotypes left out"
[ "$(ids mind-geno)" = "s1 s2 s4 " ] && pass || fail "--mind 0.3 --geno 0.1: $(ids mind-geno)"
# Without it, s4 misses 1 of 12 (below 0.1), s3 3 of 12.
run "$import_bin" --file t --geno 0.1 --out geno
[ "$(ids geno)" = "s1 s2 s4 " ] && pass || fail "--geno 0.1: $(ids geno)"
run "$import_bin" --file t --geno 0.25 --out geno-edge
[ "$(ids geno-edge)" = "s1 s2 s3 s4 " ] && pass || fail "--geno 0.25 keeps a rate of exactly 0.25: $(ids geno-edge)"

run "$import_bin" --file t --maf 0.1 --out maf
logged "--maf" "--maf 0.1: 1 variant with a smaller minor allele frequency among the founders left out"
[ "$(ids maf)" = "s1 s3 s4 " ] && pass || fail "--maf 0.1: $(ids maf)"
run "$import_bin" --file t --maf 0.08 --out maf-low
[ "$(ids maf-low)" = "s1 s2 s3 s4 " ] && pass || fail "--maf 0.08 keeps 1/12: $(ids maf-low)"

printf 'F1 f\nF1 m\nF1 k1\nF1 k2\nF2 f x\nF2 m\nF2 k1\nF2 k2\n' > keep.txt
run "$import_bin" --file t --keep keep.txt --out keep
logged "--keep" "--keep keep.txt: 4 individuals not listed, left out"
[ "$(tail -n +2 keep/families.tsv | cut -f2 | tr '\n' ' ')" = "F1 F2 " ] && pass || fail "--keep: $(cat keep/families.tsv)"
printf 'F1 k2\nF9 nobody\n' > remove.txt
run "$import_bin" --file t --remove remove.txt --out remove
logged "--remove" "--remove remove.txt: 1 individual left out"
[ "$(sed -n 2p remove/families.tsv | cut -f5)" = "k1" ] && pass || fail "--remove: $(cat remove/families.tsv)"
# A removed parent is a parent without a line: written with missing alleles.
printf 'F2 f\n' > remove-father.txt
run "$import_bin" --file t --remove remove-father.txt --out remove-father
logged "--remove a parent" "parents written with all alleles missing: 1 not in the pedigree, 0 without genotypes"

printf 's4\n' > exclude.txt
printf 's1\ns3\ns4\n' > extract.txt
run "$import_bin" --file t --extract extract.txt --exclude exclude.txt --out listed
logged "--extract/--exclude" "4 variants in t.map, 1 not in --extract extract.txt, 1 in --exclude exclude.txt (left out): 2 selected"
[ "$(ids listed)" = "s1 s3 " ] && pass || fail "--extract --exclude: $(ids listed)"
grep -qxF -- "--mind 0.3: 1 individual with more missing genotypes left without genotypes" mind/import.log && pass || fail "the log file lacks the filter count"

run "$import_bin" --file t --mind 1.5 --out x
[ "$status" = 2 ] && [ "$(head -n 1 err)" = 'qtshare-import: --mind: expected a number from 0 to 1, found "1.5"' ] && pass || fail "--mind 1.5: $(cat err)"
finish
