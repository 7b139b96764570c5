#!/usr/bin/env bash
# Outputs are put in place only when complete: a disk that fills while the
# table is written, and a kill during the test, leave the previous result as
# it was (and never a table without its report).
#   outputs.sh QTSHARE CASES_DIR kill|full
# Exit status 77 (skipped) when the full disk cannot be made (it needs root).
set -u
bin=$(readlink -f "$1")
case_dir=$2/large-families
mode=$3
work=$(mktemp -d)
cleanup() {
  mountpoint -q "$work/full" 2>/dev/null && umount "$work/full"
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }
old="an earlier good result"

# A kill -9 while the permutations run.
if [ "$mode" = kill ]; then
mkdir "$work/kill"
cp "$case_dir"/input/* "$work/kill/"
sed -i 's/^2000$/2000000/' "$work/kill/parameters"  # long enough to be killed in the test
grep -q '^2000000$' "$work/kill/parameters" || fail "the case's permutation count was not found"
echo "$old" >"$work/kill/result4242.txt"
(cd "$work/kill" && exec "$bin" </dev/null >stdout 2>stderr) &
pid=$!
for _ in $(seq 600); do [ -s "$work/kill/.result4242.txt.partial" ] && break; sleep 0.05; done
[ -s "$work/kill/.result4242.txt.partial" ] || fail "the table was never staged"
sleep 0.2
kill -9 "$pid"
wait "$pid" 2>/dev/null
[ "$(cat "$work/kill/result4242.txt")" = "$old" ] || fail "kill -9: the earlier result was replaced"
cp "$case_dir"/input/parameters "$work/kill/"
(cd "$work/kill" && "$bin" </dev/null >stdout 2>stderr) || fail "the run after the kill failed"
cmp -s "$work/kill/result4242.txt" "$case_dir/expected/result4242.txt" || fail "the run after the kill differs"
[ ! -e "$work/kill/.result4242.txt.partial" ] || fail "the run after the kill left its staged file"
echo "ok: kill -9 during the test keeps the earlier result"
exit 0
fi

# A disk that fills while the table is written (needs root for the tmpfs).
mkdir "$work/full"
if ! mount -t tmpfs -o size=520k tmpfs "$work/full" 2>/dev/null; then
  echo "skipped: a full disk is made as a small tmpfs, which needs root (run the suite as root)"
  exit 77
fi
cp "$case_dir"/input/* "$work/full/"
echo "$old" >"$work/full/result4242.txt"
head -c 160000 /dev/zero >"$work/full/ballast"  # what is left cannot hold the 120 kB table
(cd "$work/full" && "$bin" </dev/null >stdout 2>stderr)
status=$?
[ "$status" = 1 ] || fail "full disk: exit status $status, expected 1"
grep -q "^qtshare: cannot write the haplotype table to 'result4242.txt': No space left on device$" "$work/full/stderr" ||
  fail "full disk: message: $(cat "$work/full/stderr")"
[ "$(cat "$work/full/result4242.txt")" = "$old" ] || fail "full disk: the earlier result was replaced"
[ ! -e "$work/full/.result4242.txt.partial" ] || fail "full disk: the staged file was left"
echo "ok: a full disk keeps the earlier result"
