#!/usr/bin/env bash
# The record of a window's inputs that run_window.sh keeps beside its run
# (RUNS_DIR/wNNN/inputs): the program's version and checksum, the options,
# then the window's files as sha256sum prints them in the window's folder.
# Runs recorded so, by this script or an earlier one, are kept; a record that
# differs by a byte, or carries a NUL byte, is computed again.
#   run_window_record.sh SOURCE_DIR
# The expected records are made here with sha256sum in each folder, the
# layout that earlier versions of the script wrote.  qtshare is a stand-in
# that reports its version and writes a result.
set -u
source_dir=$(readlink -f "${1:?usage: $0 SOURCE_DIR}")
script=$source_dir/workflow/scripts/run_window.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
# Check counting and the stand-in qtshare.
source "$source_dir/tests/workflow/batch_checks.sh"

# Windows: plain files; files whose names sha256sum escapes (a backslash,
# a line end); a folder name with a backslash; a window on X (x_sexes.txt,
# which adds --x-chromosome).
folders=(w1 w2 'w\3' w4)
for k in "${!folders[@]}"; do
  w=${folders[k]}
  add_window "$k" "$w"
  printf 'parameters of %s\n' "$w" >"import/$w/parameters"
  printf '1 1 0 0 1 0 1\n' >"import/$w/pedigree.dat"
done
printf 'odd\n' >'import/w2/back\slash'
printf 'odder\n' >"import/w2/line
end"
printf '1 1\n' >import/w4/x_sexes.txt

# expected K [OPTION...]: the record of window K (0-based), as earlier versions wrote it.
expected() {
  local w=${folders[$1]} core=2-4
  shift
  "$work/qtshare" --version
  printf 'program: %s\n' "$(sha256sum <"$work/qtshare" | cut -d' ' -f1)"
  printf 'options:'
  printf ' %q' "$@" --core-markers "$core"
  [ "$w" = w4 ] && printf ' %q' --x-chromosome x_sexes.txt
  printf '\n'
  (cd "import/$w" && sha256sum -- *)
}
# batch NAME: the four windows' runs into runs/, their record lines to NAME.out
batch() {
  bash "$script" "$work/qtshare" import runs logs 1 runs.log 1 4 --window-core --allele-test --opt 'a b' \
    >"$1.out" 2>"$1.err"
}

batch first
[ "$?" = 0 ] && pass || fail "first batch: $(cat first.err)"
for k in "${!folders[@]}"; do
  w=${folders[k]}
  expected "$k" --allele-test --opt 'a b' >expected.inputs
  cmp -s expected.inputs "runs/$w/inputs" && pass || { fail "$w's record"; diff expected.inputs "runs/$w/inputs"; }
  [ -f "runs/$w/result.txt" ] && pass || fail "$w has no run"
done
grep -q 'x_sexes.txt$' runs/w4/result.txt && pass || fail "w4 ran without --x-chromosome: $(cat runs/w4/result.txt)"

# A second batch keeps every run; so does one whose records were written
# by an earlier version (the same bytes, made by hand here).
: >runs.log
batch second
[ "$?" = 0 ] && [ "$(grep -c kept runs.log)" = 4 ] && [ "$(grep -c computed runs.log)" = 0 ] && pass ||
  fail "second batch: $(cat runs.log second.err)"
cmp -s first.out second.out && pass || fail "the batch's record lines differ between computed and kept runs"
for k in "${!folders[@]}"; do expected "$k" --allele-test --opt 'a b' >"runs/${folders[k]}/inputs"; done
: >runs.log
batch byhand
[ "$(grep -c kept runs.log)" = 4 ] && pass || fail "records written by hand: $(cat runs.log)"

# Records that differ: one byte of a checksum, extra text after a NUL byte,
# a trailing line end too many (taken as $(cat) gives it: still the record);
# a window file changed.
while IFS='|' read -r window edit want; do
  expected "$window" --allele-test --opt 'a b' >"runs/${folders[window]}/inputs"
  case $edit in
    byte) sed -i '$s/^\(.\)./\1!/' "runs/${folders[window]}/inputs" ;;
    nul) printf '\0more\n' >>"runs/${folders[window]}/inputs" ;;
    newline) printf '\n\n' >>"runs/${folders[window]}/inputs" ;;
    file) printf 'changed\n' >>"import/${folders[window]}/pedigree.dat" ;;
  esac
  : >runs.log
  batch edited
  got=$(grep -F "${folders[window]} " runs.log | grep -v started | cut -d' ' -f2)
  [ "$got" = "$want" ] && pass || fail "${folders[window]}, record edited ($edit): $got, expected $want"
done <<'ROWS'
0|byte|computed
1|nul|computed
2|newline|kept
3|file|computed
ROWS

# A manifest without the cores that --window-core needs, or none at all,
# fails the batch (which then gets no mark) and runs no window.
rm -rf runs
cut -f1,2 import/manifest.tsv >manifest.nocores
while IFS='|' read -r manifest want; do
  mkdir -p "bad-$manifest"
  cp -r import/w1 "bad-$manifest/"
  [ -e "$manifest" ] && cp "$manifest" "bad-$manifest/manifest.tsv"
  bash "$script" "$work/qtshare" "bad-$manifest" runs logs 1 runs.log 1 1 --window-core >bad.out 2>bad.err
  status=$?
  [ "$status" != 0 ] && [ ! -e runs/w1 ] && grep -qF "$want" bad.err && pass ||
    fail "$manifest: status $status, runs: $(ls runs 2>&1), $(cat bad.err)"
done <<'ROWS'
manifest.nocores|run_window.sh: bad-manifest.nocores/manifest.tsv gives no cores (columns first, core_first, core_last) for --window-core
missing|bad-missing/manifest.tsv
ROWS

finish_checks
