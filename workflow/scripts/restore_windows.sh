#!/usr/bin/env bash
# The window folders of a batch that are gone from the import, made again:
#   restore_windows.sh QTSHARE_IMPORT IMPORT_DIR THREADS RUNS_LOG FIRST LAST [IMPORT_OPTION...]
# Of windows FIRST..LAST (their numbers in IMPORT_DIR/manifest.tsv), those
# whose folder is missing or lacks one of the files that every window has
# (on X also x_sexes.txt; a scratch purge deletes old files) are taken from
# a new import with the same options, written with THREADS threads to a
# scratch folder beside IMPORT_DIR.  The import gives the same folders from the same inputs, so
# the new one must agree with what is left of IMPORT_DIR (its tables and the
# batch's other windows) before any folder is taken from it; a new import
# that does not (its inputs or the program changed) is refused and nothing
# is changed.  A restored folder gets IMPORT_DIR/import.log, the log that
# the import wrote into every window, so that a finished run of the window
# is kept.  Each restored window appends "wNNN imported again" to RUNS_LOG.
# Nothing missing: nothing is done.
set -euo pipefail
import=$1 import_dir=$2 threads=$3 runs_log=$4 first=$5 last=$6
shift 6

# The batch's windows, each with 1 when it lies on X (X, 23 or chrX, in any
# case, as the import names X), where the window also has x_sexes.txt:
# without it, X would be run as an autosome.
missing=()
while read -r window x; do
  files=(parameters pedigree.dat markers.tsv)
  [ "$x" = 1 ] && files+=(x_sexes.txt)
  for file in "${files[@]}"; do
    if [ ! -f "$import_dir/$window/$file" ]; then
      missing+=("$window")
      break
    fi
  done
done < <(awk -F'\t' -v first="$first" -v last="$last" '
  NR == 1 { for (c = 1; c <= NF; c++) { if ($c == "folder") column = c; if ($c == "chrom") chrom = c }; next }
  NR - 1 >= first && NR - 1 <= last {
    name = $chrom
    if (length(name) > 3 && tolower(substr(name, 1, 3)) == "chr") name = substr(name, 4)
    name = toupper(name)
    print $column, (name == "X" || name == "23") }' "$import_dir/manifest.tsv")
[ "${#missing[@]}" = 0 ] && exit 0

echo "${missing[*]}: missing or incomplete in $import_dir (a scratch purge?): importing again" >&2
scratch=$(mktemp -d "$import_dir.again.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
trap 'exit 1' HUP INT TERM
if ! "$import" "$@" --threads "$threads" --out "$scratch/import" </dev/null >/dev/null 2>"$scratch/import.err"; then
  echo "the import again for ${missing[*]} failed:" >&2
  tail -n 5 "$scratch/import.err" >&2
  exit 1
fi
again=$scratch/import

# The new import agrees with the old one wherever the old one is left; a
# window of the batch that lacks a file of the new one is made again too.
differs=()
for file in manifest.tsv markers.tsv families.tsv mendel.tsv; do
  if [ -e "$import_dir/$file" ] && ! cmp -s "$import_dir/$file" "$again/$file"; then differs+=("$file"); fi
done
while read -r window; do
  [[ " ${missing[*]} " = *" $window "* ]] && continue
  for file in "$again/$window"/*; do
    name=${file##*/}
    if [ ! -e "$import_dir/$window/$name" ]; then
      missing+=("$window")
      break
    elif [ "$name" != import.log ] && ! cmp -s "$import_dir/$window/$name" "$file"; then
      differs+=("$window/$name")
    fi
  done
done < <(awk -F'\t' -v first="$first" -v last="$last" '
  NR == 1 { for (c = 1; c <= NF; c++) if ($c == "folder") column = c; next }
  NR - 1 >= first && NR - 1 <= last { print $column }' "$again/manifest.tsv")
if [ "${#differs[@]}" != 0 ]; then
  echo "${missing[*]} cannot be imported again: a new import differs from $import_dir in ${differs[*]}" \
    "(the inputs or qtshare-import changed since): remove $import_dir and run the workflow again" >&2
  exit 1
fi

for window in "${missing[@]}"; do
  [ -f "$import_dir/import.log" ] && cp -- "$import_dir/import.log" "$again/$window/import.log"
  # What is left of the folder is moved aside, then the new one takes its name.
  [ -e "$import_dir/$window" ] && mv -T -- "$import_dir/$window" "$scratch/$window.old"
  mv -T -- "$again/$window" "$import_dir/$window"
  echo "$window imported again" >>"$runs_log"
done
