#!/usr/bin/env bash
# The import reads and codes its genotypes a bounded number of variants at a
# time (--memory) on --threads threads: the folders do not depend on either.
# A study of 1600 markers on 4 chromosomes (the example's 40 markers side by
# side 40 times) is imported with everything in one piece on one thread, and
# again with 1 MB, which cuts the variants into 8 chunks, the .ped's lines
# into 8 blocks and the windows into 8 groups, on 4 threads.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/common.bash"

ex=$here/../../examples/plink/study
awk '{ line = $1 " " $2 " " $3 " " $4 " " $5 " " $6; for (r = 0; r < 40; r++) for (i = 7; i <= NF; i++) line = line " " $i; print line }' \
  "$ex.ped" >study.ped
awk '{ m[NR] = $0 } END { for (r = 0; r < 40; r++) for (k = 1; k <= NR; k++) { split(m[k], f, " "); print 1 + int(r / 10), f[2] "_" r, 0, 1000 * (40 * (r % 10) + k) } }' \
  "$ex.map" >study.map
python3 "$here/ped_to_bed.py" study study

# same_folders WHAT: one/out and small/out hold the same files with the
# same bytes, the command line of import.log aside.
same_folders() {
  if diff -r -I '^command: ' one/out small/out >diff.txt; then pass; else fail "$1"; head -20 diff.txt; fi
  rm -rf one small
}
# into DIR COMMAND...: runs the command in DIR (created).
into() {
  mkdir -p "$1"
  local dir=$1
  shift
  (cd "$dir" && "$@" >stdout.txt 2>err)
  status=$?
}

for input in "--file $PWD/study" "--bfile $PWD/study"; do
  for options in "--window 15 --flank 4" "--window 9 --flank 2 --mind 0.4 --geno 0.3 --maf 0.02"; do
    into one "$import_bin" $input $options --threads 1 --out out
    [ "$status" = 0 ] && pass || { fail "$input $options: exit status $status"; cat one/err; }
    [ "$(($(wc -l <one/out/manifest.tsv) - 1))" -gt 100 ] && pass || fail "$input $options: too few windows"
    into small "$import_bin" $input $options --threads 4 --memory 1 --out out
    same_folders "$input $options: --memory 1 --threads 4"
  done
done
# --keep takes people out of the pedigree, not out of the .bed: both routes
# write the same genotypes for the people kept.
awk 'NR % 3 != 0 { print $1, $2 }' study.ped >keep.txt
into one "$import_bin" --file "$PWD/study" --keep "$PWD/keep.txt" --window 15 --out out
into small "$import_bin" --bfile "$PWD/study" --keep "$PWD/keep.txt" --window 15 --out out
[ "$status" = 0 ] && diff -r -x import.log -x mendel.tsv one/out small/out >diff.txt && pass ||
  { fail "--keep: the .bed route differs from the .ped route: $(cat small/err; head -5 diff.txt)"; }
rm -rf one small
# One folder of one chromosome, its markers coded in one piece whatever --memory says.
into one "$import_bin" --file "$PWD/study" --chr 2 --threads 1 --out out
into small "$import_bin" --file "$PWD/study" --chr 2 --threads 3 --memory 1 --out out
same_folders "--chr 2: --memory 1 --threads 3"
finish
