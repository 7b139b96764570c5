# One allele coding whatever the route: the bundled PLINK example as its
# .ped fileset, as a .bed fileset and as a VCF, with the alleles listed in a
# different order on each route (REF/ALT and A1/A2 swapped on alternate
# SNPs), gives identical analysis folders; and code 0 is the allele most
# frequent among the founders, ties by name, as counted here independently.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/common.bash"
need_htslib
need_tool python3 python3
example=$here/../../examples/plink/study
cp "$example.ped" study.ped && cp "$example.map" study.map
cut -d' ' -f1-6 study.ped > study.fam

# A .bed fileset written here from the .ped, A1 and A2 in another order.
python3 "$here/ped_to_bed.py" study bed


# A VCF: REF is the first allele seen on odd-numbered SNPs and the second on
# even ones (the other way round from the .bed).
awk 'NR == FNR { chrom[NR] = $1; id[NR] = $2; pos[NR] = $4; n = NR; next }
  { person[FNR] = $2; for (k = 1; k <= n; k++) { a[FNR, k] = $(5 + 2 * k); b[FNR, k] = $(6 + 2 * k) } m = FNR }
  END {
    print "##fileformat=VCFv4.2"; print "##contig=<ID=1>"
    print "##FORMAT=<ID=GT,Number=1,Type=String,Description=\"Genotype\">"
    printf "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT"
    for (i = 1; i <= m; i++) printf "\t%s", person[i]
    printf "\n"
    for (k = 1; k <= n; k++) {
      first = ""; second = ""
      for (i = 1; i <= m; i++) foreach_allele(a[i, k]) + foreach_allele(b[i, k])
      if (second == "") second = (first == "A" ? "C" : "A")
      ref = (k % 2 == 1) ? first : second; alt = (ref == first) ? second : first
      printf "%s\t%s\t%s\t%s\t%s\t.\tPASS\t.\tGT", chrom[k], pos[k], id[k], ref, alt
      for (i = 1; i <= m; i++) printf "\t%s/%s", gt(a[i, k]), gt(b[i, k])
      printf "\n"
    }
  }
  function foreach_allele(x) { if (x != "0" && first == "") first = x; else if (x != "0" && x != first && second == "") second = x; return 0 }
  function gt(x) { return x == "0" ? "." : (x == ref ? 0 : 1) }' study.map study.ped > study.vcf

for route in "--file study" "--bfile bed" "--vcf study.vcf --fam study.fam"; do
  name=${route%% *}
  # shellcheck disable=SC2086
  run "$import_bin" $route --out "out$name" --permu 200
  [ "$status" = 0 ] && pass || fail "$route: status $status: $(cat err)"
done
for f in parameters pedigree.dat markers.tsv families.tsv mendel.tsv; do
  same_file "$f: .bed and .ped" out--file/$f out--bfile/$f
  same_file "$f: VCF and .ped" out--file/$f out--vcf/$f
done

# Founder allele counts by hand: code 0 is the commonest, ties by name.
awk 'NR == FNR { n = NR; next }
  $3 == "0" && $4 == "0" { for (k = 1; k <= n; k++) for (s = 0; s < 2; s++) { x = $(7 + 2 * (k - 1) + s); if (x != "0") c[k, x]++ } }
  END { for (k = 1; k <= n; k++) {
      # two alleles per SNP in this example: A and C
      ca = c[k, "A"] + 0; cc = c[k, "C"] + 0
      print (ca > cc || (ca == cc)) ? "A,C" : "C,A" } }' study.map study.ped > expected-alleles.txt
grep -v '^#' out--file/markers.tsv | tail -n +2 | cut -f5 > alleles.txt
same_file "codes by the founders' counts" expected-alleles.txt alleles.txt
grep -q "^allele codes: 0 = the allele most frequent among the founders" out--vcf/import.log && pass || fail "the log does not state the coding"
finish
