#!/usr/bin/env bash
# Every run that puts its files in place leaves .qtshare.record beside them:
# the test, its options, the permutations done and the SHA-256 of the inputs
# and of every file written, checked here by sha256sum.  A run that stops,
# or whose record cannot be written, leaves the earlier files and the
# earlier record as they were, still paired.
#   record.sh QTSHARE CASES_DIR
set -u
bin=$(readlink -f "$1")
case_dir=$2/one-permutation
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
bad() { echo "FAIL: $*"; failures=$((failures + 1)); }
# key FOLDER KEY: the value of KEY in FOLDER/.qtshare.record
key() { awk -F'\t' -v k="$2" '$1 == k { print $2 }' "$1/.qtshare.record"; }
sum() { sha256sum <"$1" | cut -d' ' -f1; }
# files_match FOLDER: every "file" line checks out with sha256sum -c
files_match() { (cd "$1" && sed -n 's/^file\t//p' .qtshare.record | sha256sum --quiet -c - >/dev/null 2>&1); }

run=$work/run
mkdir "$run"
cp "$case_dir"/input/* "$run/"
sed -i '15s/.*/200/' "$run/parameters"
(cd "$run" && "$bin" </dev/null >stdout 2>stderr) || bad "plain run failed: $(cat "$run/stderr")"
[ -f "$run/.qtshare.record" ] || { echo "FAIL: a plain run left no record"; exit 1; }
want="$(sum "$run/parameters") pedigree908.dat $(sum "$run/pedigree908.dat") result908.txt one-sided 0 200 200"
got="$(for k in parameters_sha256 pedigree_file pedigree_sha256 output test adaptive permutations permu; do key "$run" $k; done | tr '\n' ' ')"
[ "$got" = "$want " ] || bad "plain run: record '$got', want '$want'"
files_match "$run" && [ "$(grep -c '^file' "$run/.qtshare.record")" = 1 ] || bad "plain run: the record's files: $(grep '^file' "$run/.qtshare.record")"
grep -q '^sexes' "$run/.qtshare.record" && bad "plain run: a sexes file in the record: $(cat "$run/.qtshare.record")"

# With options the log lands with the result and the record names both.
(cd "$run" && "$bin" --two-sided --adaptive 2 </dev/null >stdout 2>stderr) || bad "--two-sided --adaptive 2 failed"
done_log=$(awk -F'\t' '$1 == "permutations" { print $2 }' "$run/qtshare.log")
[ "$(key "$run" test) $(key "$run" adaptive) $(key "$run" permutations)" = "two-sided 2 $done_log" ] ||
  bad "options: record says $(key "$run" test) $(key "$run" adaptive) $(key "$run" permutations), the log $done_log"
files_match "$run" && grep -q $'^file\t[0-9a-f]*  qtshare.log$' "$run/.qtshare.record" || bad "options: the log is not recorded"

# A rerun of changed parameters that stops (here on --max-memory) keeps the
# earlier result and its record: the record no longer matches the parameters.
cp "$run/.qtshare.record" "$work/record.before"
cp "$run/result908.txt" "$work/result.before"
sed -i '15s/.*/400/' "$run/parameters"
(cd "$run" && "$bin" --max-memory 1 </dev/null >stdout 2>stderr) && bad "--max-memory 1 did not stop"
cmp -s "$work/record.before" "$run/.qtshare.record" && cmp -s "$work/result.before" "$run/result908.txt" ||
  bad "a stopped rerun changed the record or the result"
[ "$(key "$run" parameters_sha256)" != "$(sum "$run/parameters")" ] || bad "the record matches the changed parameters"

# A record that cannot be written stops the run before any file lands.
mkdir "$run/..qtshare.record.partial"
(cd "$run" && "$bin" </dev/null >stdout 2>stderr) && bad "a record that cannot be written: exit 0"
[ "$(cat "$run/stderr")" = "qtshare: cannot create .qtshare.record: Is a directory" ] || bad "record not written: $(cat "$run/stderr")"
cmp -s "$work/record.before" "$run/.qtshare.record" && cmp -s "$work/result.before" "$run/result908.txt" ||
  bad "a failed record write changed the earlier record or result"
[ -z "$(ls -A "$run" | grep '\.partial$' | grep -v '^\.\.qtshare\.record\.partial$')" ] || bad "partial files left: $(ls -A "$run")"
rmdir "$run/..qtshare.record.partial"

# A run without options replaces a logged run's log: the earlier log is gone
# and the new record names no log.
(cd "$run" && "$bin" </dev/null >stdout 2>stderr) || bad "plain rerun failed"
[ ! -e "$run/qtshare.log" ] && files_match "$run" && [ "$(key "$run" permutations)" = 400 ] ||
  bad "plain rerun: $(ls -A "$run"), record $(cat "$run/.qtshare.record")"
[ "$failures" = 0 ] && echo "record: all passed"
[ "$failures" = 0 ]
