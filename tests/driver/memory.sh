#!/usr/bin/env bash
# Running out of memory, at any point of a run and on any thread, ends with a
# message and exit status 1 (never an abort), and leaves no output file; a
# limit the run fits in gives the usual result.
#   memory.sh QTSHARE CASES_DIR
set -u
bin=$(readlink -f "$1")
case_dir=$2/large-families
if ! (ulimit -v 1000000 && "$bin" --version >/dev/null 2>&1); then
  echo "skipped: this build reserves more address space than a limit allows (a sanitizer build)"
  exit 77
fi
# The smallest limit under which the program loads at all; the sweep starts
# there, where the run's own tables no longer fit.
base=2000
until (ulimit -v $base && "$bin" --version >/dev/null 2>&1); do
  base=$((base + 250))
  [ $base -le 100000 ] || { echo "FAIL: the program does not load under 100 MB"; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ran=0 stopped=0
for kb in $(seq $base 250 $((base + 5000))) $((base + 20000)); do
  rm -rf "$work/run" && mkdir "$work/run" && cp "$case_dir"/input/* "$work/run/"
  (cd "$work/run" && ulimit -v $kb && exec "$bin" </dev/null >stdout 2>stderr)
  status=$?
  err=$(head -c 300 "$work/run/stderr")
  case $status in
    0)
      cmp -s "$work/run/result4242.txt" "$case_dir/expected/result4242.txt" || { echo "FAIL: $kb kB: a different result"; exit 1; }
      ran=$((ran + 1)) ;;
    1)
      case $err in
        "qtshare: out of memory: "* | "Numerical Recipes run-time error..."*) ;;
        *) echo "FAIL: $kb kB: exit 1 with: $err"; exit 1 ;;
      esac
      [ ! -e "$work/run/result4242.txt" ] || { echo "FAIL: $kb kB: an output file was left"; exit 1; }
      ls -A "$work/run" | grep -q partial && { echo "FAIL: $kb kB: a staged file was left"; exit 1; }
      stopped=$((stopped + 1)) ;;
    *) echo "FAIL: $kb kB: exit status $status: $err"; exit 1 ;;
  esac
done
# A member count the pedigree file does not bear out is refused for what it
# is, not stopped for the memory it would take.
rm -rf "$work/run" && mkdir "$work/run" && cp "$case_dir"/input/* "$work/run/"
sed -i '17s/.*/2147483647/' "$work/run/parameters"
(cd "$work/run" && ulimit -v $((base + 20000)) && exec "$bin" </dev/null >stdout 2>stderr)
grep -q "^qtshare: .*: expected 2147483647 member lines (the count given in parameters), found only" "$work/run/stderr" ||
  { echo "FAIL: a member count of 2147483647: $(head -c 300 "$work/run/stderr")"; exit 1; }
echo "ok: $stopped limits stopped with the message, $ran ran to the usual result"
[ "$stopped" -gt 0 ] && [ "$ran" -gt 0 ] || { echo "FAIL: the limits no longer span the run's needs"; exit 1; }
