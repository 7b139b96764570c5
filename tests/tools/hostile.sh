#!/usr/bin/env bash
# Hostile inputs across the programs, one table: inputs that are damaged,
# stale, mismatched or converted, each checked for what a user must get from
# it.  Refused: a nonzero status, a message that names the file (and the
# line or key) at fault, and the output that was refused not written.
# Accepted: status 0 and the warning that says what was let pass.  Always: no
# staged .NAME.partial file anywhere, no core dump, no death by a signal
# (status below 128).
#   hostile.sh QTSHARE QTSHARE-IMPORT QTSHARE-PLOT QTSHARE-SIMULATE EXAMPLES
# The VCF rows need htslib in qtshare-import (Debian libhts-dev) and bgzip
# (Debian tabix); without them those rows are left out and the test reports
# itself skipped (status 77) once the others have passed.
set -u
Q=$(readlink -f "$1") I=$(readlink -f "$2") P=$(readlink -f "$3") S=$(readlink -f "$4")
examples=$(readlink -f "$5")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failures=0 skipped=""
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# --- Fixtures -------------------------------------------------------------
# A study in two windows of 20 markers, both analysed (50 permutations).
"$I" --file "$examples/plink/study" --window 20 --permu 50 --out study >/dev/null 2>&1 || fail "the study's import"
for w in study/w001 study/w002; do (cd "$w" && "$Q" </dev/null >stdout.txt 2>stderr.txt) || fail "qtshare in $w"; done
"$I" collect study --out study/ >/dev/null 2>&1 || fail "the study's collect"
# The same window run with --allele-test (its qtshare.log is in the record).
cp -r study/w001 allele && (cd allele && "$Q" --allele-test </dev/null >stdout.txt 2>stderr.txt) || fail "--allele-test"
# A small X folder, analysed as X.
"$S" --out xrun --chromosome-x --families 30 --markers 5 --offspring-max 2 --permutations 50 >/dev/null 2>&1 &&
  (cd xrun && "$Q" --x-chromosome x_sexes.txt </dev/null >stdout.txt 2>stderr.txt) || fail "the X folder"
# A folder whose first offspring's trait is near the largest double.
mkdir huge && cp "$examples/parameters" huge/ &&
  awk 'NR > 1 && $3 != 0 && !done { $5 = "1e308"; done = 1 } { print }' "$examples/pedigree.dat" >huge/pedigree.dat
# A four-person VCF and its pedigree.
printf 'F f 0 0 1 -9\nF m 0 0 2 -9\nF c f m 1 1.5\nF d f m 2 2.5\n' >ok.fam
vcf_head='##fileformat=VCFv4.2\n##contig=<ID=1>\n##FORMAT=<ID=GT,Number=1,Type=String,Description="Genotype">\n#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT\tf\tm\tc\td\n'
{
  printf "$vcf_head"
  for k in $(seq 1 4000); do printf '1\t%d\tr%d\tA\tG\t.\tPASS\t.\tGT\t0/1\t0/0\t0/1\t0/%d\n' $((k * 100)) "$k" $((k % 2)); done
} >ok.vcf
have_vcf=1
if ! command -v bgzip >/dev/null; then
  have_vcf=0 skipped="bgzip is not installed (Debian package tabix)"
elif "$I" --vcf ok.vcf --fam ok.fam --out probe 2>&1 | grep -q 'built without htslib'; then
  have_vcf=0 skipped="qtshare-import was built without htslib (Debian package libhts-dev)"
fi
rm -rf probe

# --- The table -------------------------------------------------------------
# Each row: a name | shell lines that spoil a copy of the fixtures | the
# command | its status | a text its standard error (or, for qtshare's own
# stops, standard output) must hold | a path that must not exist afterwards
# (- for none).  Rows run in a folder of their own holding the fixtures; no
# field holds a "|".
# "vcf" in the name marks the rows that need htslib and bgzip.
cases() {
  cat <<'ROWS'
vcf without ##contig lines|sed '/^##contig/d' ok.vcf >in.vcf|"$I" --vcf in.vcf --fam ok.fam --out o|0|warning: in.vcf: 1 name that the records use is not declared in the header (contig "1")|-
vcf with undeclared INFO and FILTER|sed '5s/\tPASS\t\.\t/\tlowq\tDP=3\t/' ok.vcf >in.vcf|"$I" --vcf in.vcf --fam ok.fam --out o|0|warning: in.vcf: 2 names that the records use are not declared in the header (FILTER "lowq", INFO "DP")|-
vcf.gz without ##contig lines|sed '/^##contig/d' ok.vcf >x.vcf && bgzip -c x.vcf >in.vcf.gz|"$I" --vcf in.vcf.gz --fam ok.fam --out o|0|warning: in.vcf.gz: 1 name that the records use is not declared in the header (contig "1")|-
vcf.gz cut inside a block|bgzip -c ok.vcf >all.gz && head -c $(( $(stat -c %s all.gz) - 100 )) all.gz >in.vcf.gz|"$I" --vcf in.vcf.gz --fam ok.fam --out o|1|in.vcf.gz: expected a bgzip file that ends with its BGZF end-of-file block, found the file cut short inside the BGZF block at byte|o
vcf.gz without its end-of-file block|bgzip -c ok.vcf >all.gz && head -c $(( $(stat -c %s all.gz) - 28 )) all.gz >in.vcf.gz|"$I" --vcf in.vcf.gz --fam ok.fam --out o|1|in.vcf.gz: expected a bgzip file that ends with its BGZF end-of-file block, found no end-of-file block after its|o
vcf record whose ALT is its REF|sed '6s/\tA\tG\t/\tA\tA\t/' ok.vcf >in.vcf|"$I" --vcf in.vcf --fam ok.fam --out o|1|in.vcf:6: expected alleles (REF, ALT) that differ at "r2", found "A" twice|o
vcf with no record on the chromosome asked for|:|"$I" --vcf ok.vcf --fam ok.fam --chr 7 --out new/o|1|ok.vcf: no variant matches the selection|new
--chr selecting nothing|:|"$I" --file "$examples/plink/study" --chr 7 --out new/deeper/o|1|study.map: no variant matches the selection|new
.map without positions and a region|awk '{ $4 = 0; print }' "$examples/plink/study.map" >s.map && cp "$examples/plink/study.ped" s.ped|"$I" --file s --chr 1 --from-bp 10 --to-bp 900 --out o|1|s.map: no variant matches the selection: all 40 variants are unplaced|o
.ped with a byte order mark|{ printf '\357\273\277'; cat "$examples/plink/study.ped"; } >s.ped && cp "$examples/plink/study.map" s.map|"$I" --file s --out o|0|qtshare-import: 120 nuclear families|-
a statistic that is not finite|cp -r huge/. .|"$Q" </dev/null|1|the statistic at marker 1 is not a finite number|result.txt
qtshare whose stop message cannot reach a full standard output|:|"$Q" </dev/null >/dev/full|1|can't open the file parameters for reading in current directory|-
an output name of 250 bytes|cp -r study/w001/. . && long=$(printf '%0246d' 0).txt && sed -i "5s/ result.txt$/ $long/" parameters|"$Q" </dev/null|0|Overall|-
qtshare with standard output closed|cp -r study/w001/. .|"$Q" </dev/null >&-|1|standard output could not be written: it was closed|-
a result whose parameters changed, the rerun stopped|cp -r study/w001/. . && sed -i '15s/^50$/400/' parameters && { "$Q" --max-memory 1 </dev/null >/dev/null 2>&1; true; }|"$I" collect --out t .|1|./parameters: changed since the run that made result.txt (its checksum is not the one in .qtshare.record)|t.snps.tsv
a result without its record|cp -r study/w001/. . && rm .qtshare.record|"$I" collect --out t .|1|./result.txt: no record of the run that made it (.qtshare.record)|t.snps.tsv
an allele-test result whose log is gone|cp -r allele/. . && rm qtshare.log|"$I" collect --out t .|1|./qtshare.log: recorded with the result in .qtshare.record, but missing|t.snps.tsv
a run log with a key twice|cp -r allele/. . && printf 'allele_test\t0\n' >>qtshare.log && sum=$(sha256sum <qtshare.log) && sed -i "s/^file\t[0-9a-f]*  qtshare.log$/file\t${sum%% *}  qtshare.log/" .qtshare.record|"$I" collect --out t .|1|./qtshare.log:13: expected each key once, found "allele_test" again, first on line 7|t.snps.tsv
a result with CRLF line ends|cp -r study/w001/. . && sed -i 's/$/\r/' result.txt|"$I" collect --out t .|1|./result.txt:1: expected the line ends \n that qtshare writes, found CRLF|t.snps.tsv
tables that cannot be written|:|(trap '' XFSZ; ulimit -f 1; "$I" collect study --out made/for/tables/)|1|made/for/tables/snps.tsv: cannot write it: File too large|made
plot of a result whose parameters changed|cp -r study/w001/. . && sed -i '15s/^50$/400/' parameters|"$P" . -o p.svg|1|./parameters: changed since the run that made result.txt|p.svg
plot of an X result whose sexes changed|cp -r xrun/. . && sed -i '3s/ 1$/ 9/; 3s/ 2$/ 1/; 3s/ 9$/ 2/' x_sexes.txt|"$P" . -o p.svg|1|./x_sexes.txt: changed since the run that made result.txt (its checksum is not the one in .qtshare.record)|p.svg
plot of a result with CRLF line ends|cp -r study/w001/. . && sed -i 's/$/\r/' result.txt|"$P" . -o p.svg|1|./result.txt:1: expected the line ends \n that qtshare writes, found CRLF|p.svg
manhattan with a windows table of fewer windows|head -n 2 study/windows.tsv >w.tsv|"$P" manhattan study/snps.tsv --windows w.tsv -o p.svg|1|w.tsv: expected a row for every window of study/snps.tsv, found none for window "2" (line 22 of study/snps.tsv)|p.svg
manhattan of a SNP table with a row twice|cp study/snps.tsv s.tsv && sed -n 2p study/snps.tsv >>s.tsv|"$P" manhattan s.tsv -o p.svg|1|s.tsv:42: expected each SNP once (one row per SNP, as collect writes the table), found "m1" on chromosome "1"|p.svg
simulate over a study|mkdir sim && cp study/w001/parameters study/w001/pedigree.dat sim/|"$S" --out sim --families 5 --markers 3|1|sim: the folder holds a study (sim/parameters)|sim/simulation.txt
ROWS
}

n=0
while IFS='|' read -r name spoil command want located absent; do
  n=$((n + 1))
  case $name in
    vcf*) [ "$have_vcf" = 1 ] || continue ;;
  esac
  dir=$work/case$n
  mkdir "$dir"
  # The fixtures, by link: a row's spoiling replaces what it changes.
  for f in study allele xrun huge ok.fam ok.vcf; do ln -s "$work/$f" "$dir/$f"; done
  (cd "$dir" && eval "$spoil") >/dev/null 2>&1 || { fail "$name: the spoiling failed"; continue; }
  (cd "$dir" && eval "$command" >"$dir/.stdout" 2>"$dir/.stderr")
  status=$?
  said=$(cat "$dir/.stderr" "$dir/.stdout")
  if [ "$status" -ge 128 ]; then
    fail "$name: died of signal $((status - 128))"
  elif [ "$status" != "$want" ]; then
    fail "$name: status $status, expected $want: $said"
  elif ! grep -qF -- "$located" "$dir/.stderr" "$dir/.stdout"; then
    fail "$name: the message does not say \"$located\": $said"
  fi
  [ "$absent" = - ] || [ ! -e "$dir/$absent" ] || fail "$name: $absent was written"
  left=$(find -P "$dir" -name '*.partial' -o -name 'core' -o -name 'core.[0-9]*' | sed "s|^$dir/||" | tr '\n' ' ')
  [ -z "$left" ] || fail "$name: left behind: $left"
done < <(cases)
# The fixtures themselves are as a complete run leaves them.
left=$(find "$work" -maxdepth 3 -path "$work/case*" -prune -o -name '*.partial' -print)
[ -z "$left" ] || fail "staged files in the fixtures: $left"

echo "hostile: $n rows, $failures failed"
[ "$failures" = 0 ] || exit 1
if [ -n "$skipped" ]; then
  echo "SKIP: the VCF rows: $skipped"
  exit 77
fi
