# A UTF-8 byte order mark at the start of a text input (as some editors and
# spreadsheets save) is no part of its first field: the .ped, the .fam of a
# .bed fileset, a --pheno table with a header and an --extract list each
# import exactly as without it.
source "$(dirname "$0")/common.bash"
study=$(cd "$(dirname "$0")/../../examples/plink" && pwd)/study
bom=$'\xef\xbb\xbf'
# with_bom FILE COPY: COPY is FILE with a byte order mark in front
with_bom() { { printf '%s' "$bom"; cat "$1"; } >"$2"; }
# same_import WHAT A B: the two analysis folders hold the same files
same_import() {
  local f ok=1
  for f in families.tsv markers.tsv pedigree.dat parameters; do cmp -s "$2/$f" "$3/$f" || ok=0; done
  [ "$ok" = 1 ] && pass || fail "$1: $(diff "$2/families.tsv" "$3/families.tsv" | head -4)"
}
cp "$study.map" plain.map && cp "$study.ped" plain.ped
cp "$study.map" marked.map && with_bom "$study.ped" marked.ped
run "$import_bin" --file plain --out a && run "$import_bin" --file marked --out b
[ "$status" = 0 ] && same_import ".ped with a byte order mark" a b || fail ".ped with a byte order mark: $(cat err)"

python3 "$(dirname "$0")/ped_to_bed.py" plain bed
for f in bed bim; do cp bed.$f bedm.$f; done
with_bom bed.fam bedm.fam
run "$import_bin" --bfile bed --out c && run "$import_bin" --bfile bedm --out d
[ "$status" = 0 ] && same_import ".fam with a byte order mark" c d || fail ".fam with a byte order mark: $(cat err)"

awk 'BEGIN { print "FID\tIID\tq" } $6 != -9 { print $1 "\t" $2 "\t" $6 * 2 }' plain.ped >pheno.txt
with_bom pheno.txt phenom.txt
printf 'm2\nm3\nm4\nm5\n' >ids.txt
with_bom ids.txt idsm.txt
run "$import_bin" --file plain --pheno pheno.txt --pheno-name q --extract ids.txt --out e &&
  run "$import_bin" --file plain --pheno phenom.txt --pheno-name q --extract idsm.txt --out f
[ "$status" = 0 ] && same_import "--pheno and --extract with a byte order mark" e f ||
  fail "--pheno and --extract with a byte order mark: $(cat err)"
[ "$(grep -v '^#' f/markers.tsv | cut -f2 | tr '\n' ' ')" = "id m2 m3 m4 m5 " ] && pass ||
  fail "--extract with a byte order mark keeps the markers listed: $(cut -f2 f/markers.tsv | tr '\n' ' ')"
finish
