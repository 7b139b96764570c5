#!/usr/bin/env bash
# qtshare --progress FILE: each long stage appends its start, a line every
# few seconds and its end to FILE; standard output, standard error and the
# run's files are those of the same run without it, byte for byte.
#   progress.sh QTSHARE EXAMPLES_DIR
set -u
bin=$(readlink -f "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
bad() { echo "FAIL: $*"; failures=$((failures + 1)); }
for run in plain logged; do
  mkdir "$work/$run"
  cp "$2"/parameters "$2"/pedigree.dat "$work/$run/"
done
(cd "$work/plain" && "$bin" </dev/null >stdout 2>stderr) || bad "plain run failed"
# The log is appended to: an earlier line stays.
echo "an earlier line" >"$work/progress.log"
(cd "$work/logged" && "$bin" --progress ../progress.log </dev/null >stdout 2>stderr) || bad "run with --progress failed"
for f in stdout stderr result.txt; do
  cmp -s "$work/plain/$f" "$work/logged/$f" || bad "$f differs with --progress"
done
[ -s "$work/logged/stderr" ] && bad "standard error is not empty: $(head -c 200 "$work/logged/stderr")"
[ "$(cd "$work/logged" && ls)" = "$(cd "$work/plain" && ls)" ] || bad "other files: $(cd "$work/logged" && ls)"

# The example: 10 markers in blocks of 4 -> 3 blocks and 2 joins; 1000 permutations.
log=$work/progress.log
[ "$(head -n 1 "$log")" = "an earlier line" ] || bad "the earlier line is gone"
# (The sharing scores have a stage of their own only on the tiled path of larger samples.)
stages=$(sed 1d "$log" | sed -E 's/ [0-9]+\/[0-9]+ .*//' | grep -v '^sharing scores' | uniq | tr '\n' '|')
[ "$stages" = "estimation: blocks|estimation: joins|permutations|" ] || bad "stages: $stages"
for stage in "estimation: blocks 3" "estimation: joins 2" "permutations 1000"; do
  name=${stage% *} total=${stage##* }
  grep -Eqx "$name 0/$total  0\.0 s" "$log" || bad "no start line for $name of $total: $(grep "^$name" "$log")"
  grep -Eqx "$name $total/$total  [0-9]+\.[0-9] s  done" "$log" || bad "no end line for $name: $(grep "^$name" "$log")"
done
bad_lines=$(sed 1d "$log" | grep -Ev '^[a-z :]+ [0-9]+/[0-9]+  [0-9]+\.[0-9] s(  done)?$')
[ -z "$bad_lines" ] || bad "lines of another form: $bad_lines"

# A file that cannot be opened for appending is refused before the run starts.
mkdir "$work/refused"
cp "$2"/parameters "$2"/pedigree.dat "$work/refused/"
(cd "$work/refused" && "$bin" --progress no/such/folder/p.log </dev/null >stdout 2>stderr)
status=$?
[ "$status" = 2 ] && grep -q '^qtshare: --progress: "no/such/folder/p.log": cannot open it for appending: No such file or directory' \
  "$work/refused/stderr" && [ ! -e "$work/refused/result.txt" ] || bad "an unopenable progress file: status $status, $(cat "$work/refused/stderr")"

[ "$failures" = 0 ] && echo "progress log: all checks passed"
[ "$failures" = 0 ]
