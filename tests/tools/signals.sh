#!/usr/bin/env bash
# A hang-up, an interrupt or a termination (SIGHUP, SIGINT, SIGTERM) stops
# every program without leaving a staged .NAME.partial behind, keeps the
# earlier files as they were, and ends the program by the signal (status
# 128 + the signal's number).
#   signals.sh qtshare QTSHARE CASES_DIR
#       qtshare stopped while it permutes, once per signal
#   signals.sh companions QTSHARE QTSHARE-IMPORT QTSHARE-PLOT QTSHARE-SIMULATE CASES_DIR
#       each companion stopped as it is about to put its files in place: strace
#       turns its first rename into the signal (skipped, status 77, without strace)
set -u
mode=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
partials() { find "$1" -name '*.partial' | sed "s|^$1/||" | tr '\n' ' '; }
signo() { kill -l "$1"; }
old="an earlier good result"

if [ "$mode" = qtshare ]; then
  bin=$(readlink -f "$1") case_dir=$2/large-families
  for sig in TERM HUP INT; do
    run=$work/$sig
    mkdir "$run"
    cp "$case_dir"/input/* "$run/"
    sed -i '15s/^2000$/2000000/' "$run/parameters"  # long enough to be stopped in the test
    echo "$old" >"$run/result4242.txt"
    # A background job of a script ignores SIGINT unless its disposition is reset.
    (cd "$run" && exec env --default-signal=INT "$bin" </dev/null >stdout 2>stderr) &
    pid=$!
    for _ in $(seq 600); do [ -s "$run/.result4242.txt.partial" ] && break; sleep 0.05; done
    [ -s "$run/.result4242.txt.partial" ] || fail "$sig: the table was never staged"
    kill -"$sig" "$pid"
    wait "$pid"
    status=$?
    [ "$status" = $((128 + $(signo "$sig"))) ] || fail "SIG$sig: exit status $status"
    [ -z "$(partials "$run")" ] || fail "SIG$sig: staged files left: $(partials "$run")"
    [ "$(cat "$run/result4242.txt")" = "$old" ] && [ ! -e "$run/.qtshare.record" ] ||
      fail "SIG$sig: the earlier result was replaced or a record landed"
  done
  [ "$failures" = 0 ] && echo "signals qtshare: all passed"
  [ "$failures" = 0 ]
  exit
fi

qtshare=$(readlink -f "$1") import=${2:+$(readlink -f "$2")} plot=$(readlink -f "$3") simulate=$(readlink -f "$4")
case_dir=$5/one-permutation
if ! command -v strace >/dev/null; then
  echo "SKIP: strace is not installed (Debian package strace)"
  exit 77
fi
if ! strace -o /dev/null true 2>/dev/null; then
  echo "SKIP: strace cannot trace here (ptrace is not permitted)"
  exit 77
fi
# stopped SIG DIR COMMAND...: runs COMMAND in DIR with its first rename turned into SIG
stopped() {
  local sig=$1 dir=$2
  shift 2
  (cd "$dir" && strace -f -o /dev/null -e trace=rename,renameat,renameat2 \
    -e inject=rename,renameat,renameat2:error=EINTR:signal="$sig":when=1 "$@" </dev/null >stdout 2>stderr)
}
run=$work/run
mkdir "$run"
cp "$case_dir"/input/* "$run/"
(cd "$run" && "$qtshare" </dev/null >stdout 2>stderr) || fail "qtshare run failed"
printf 'index\tid\tchrom\tpos\talleles\n1\tm1\t1\t793108\tA,C\n2\tm2\t1\t847593\tA,C\n3\tm3\t1\t874778\tA,C\n4\tm4\t1\t883690\tA,C\n' \
  >"$run/markers.tsv"
study=$(cd "$(dirname "$0")/../../examples/plink" && pwd)/study
if [ -n "$import" ]; then
  (cd "$work" && "$import" --file "$study" --out old --window 10 --flank 2 2>/dev/null) || fail "the first import failed"
  cp -r "$work/old" "$work/old.copy"
fi
for sig in TERM HUP INT; do
  n=$((128 + $(signo "$sig")))
  if [ -n "$import" ]; then
    # An import over an earlier one, stopped as it writes its first table:
    # the earlier import stays whole and the staging folder goes.
    (cd "$work" && strace -f -o /dev/null -P .old.partial/families.tsv -e trace=openat,open \
      -e inject=openat,open:signal="$sig" "$import" --file "$study" --out old --window 5 --flank 2 --force \
      </dev/null >stdout 2>stderr)
    status=$?
    [ "$status" = "$n" ] && [ ! -e "$work/.old.partial" ] && diff -r "$work/old" "$work/old.copy" >/dev/null ||
      fail "import SIG$sig: status $status, $(ls -A "$work"), $(diff -r "$work/old" "$work/old.copy" | head -3)"
  fi
  stopped "$sig" "$work" "$plot" run -o picture.svg
  status=$?
  [ "$status" = "$n" ] && [ -z "$(partials "$work")" ] && [ ! -e "$work/picture.svg" ] ||
    fail "qtshare-plot SIG$sig: status $status, staged files left: $(partials "$work")"
  mkdir -p "$work/sim"
  stopped "$sig" "$work" "$simulate" --out sim --families 5 --markers 3 --force
  status=$?
  [ "$status" = "$n" ] && [ -z "$(partials "$work/sim")" ] ||
    fail "qtshare-simulate SIG$sig: status $status, staged files left: $(partials "$work/sim")"
  if [ -n "$import" ]; then
    stopped "$sig" "$work" "$import" collect --out tables. run
    status=$?
    [ "$status" = "$n" ] && [ -z "$(partials "$work")" ] && [ ! -e "$work/tables.snps.tsv" ] ||
      fail "collect SIG$sig: status $status, staged files left: $(partials "$work")"
  fi
done
[ "$failures" = 0 ] && echo "signals companions: all passed"
[ "$failures" = 0 ]
