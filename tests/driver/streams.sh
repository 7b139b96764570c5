#!/usr/bin/env bash
# Standard streams and starts that are not the usual ones:
#  - a message that qtshare prints on standard output (a missing parameters
#    file, a typing error) reaches standard error when standard output is
#    closed or full;
#  - started through the dynamic loader (ld.so qtshare), the run is the
#    usual one, byte for byte;
#  - the OpenMP runtime's warning about a bad OMP_NUM_THREADS is printed once;
#  - an output file name of 250 bytes is written (its staged name fits too).
#   streams.sh QTSHARE CASES_DIR
set -u
bin=$(readlink -f "$1") cases=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
bad() { echo "FAIL: $*"; failures=$((failures + 1)); }
# in_case CASE: a fresh copy of a conformance case's input, as the current folder
in_case() { rm -rf "$work/run" && mkdir "$work/run" && cp "$cases/$1"/input/* "$work/run/" && cd "$work/run" || exit 1; }

# case  what is removed or kept  the message on standard output
in_case one-family
rm parameters
for redirect in '>&-' '>/dev/full'; do
  eval "\"\$bin\" </dev/null $redirect 2>err"
  status=$?
  [ "$status" = 1 ] && grep -qx "can't open the file parameters for reading in current directory" err ||
    bad "no parameters, stdout $redirect: status $status, stderr: $(cat err)"
done
in_case typing-error-stop
eval "\"\$bin\" </dev/null >/dev/full 2>err"
grep -q "there is a typing error in" err || bad "a typing error with a full stdout: $(cat err)"

# Through the dynamic loader (the one that can load the program).
loader=""
for l in /lib64/ld-linux*.so.* /lib/*/ld-linux*.so.* /lib/ld-linux*.so.*; do
  [ -x "$l" ] && "$l" --verify "$bin" >/dev/null 2>&1 && { loader=$l; break; }
done
if [ -n "$loader" ]; then
  in_case one-family
  "$loader" "$bin" </dev/null >stdout 2>stderr
  status=$?
  [ "$status" = 0 ] && cmp -s stdout "$cases/one-family/expected/stdout" && [ ! -s stderr ] &&
    cmp -s result907.txt "$cases/one-family/expected/result907.txt" ||
    bad "through $loader: status $status, $(head -c 300 stderr)"
else
  echo "note: no dynamic loader found to start qtshare through"
fi

# The runtime's warning, once, and the run as without the variable.  LLVM's
# runtime aborted in about half the runs of a build with it, so: 20 runs.
for _ in $(seq 20); do
  in_case one-family
  OMP_NUM_THREADS=abc "$bin" </dev/null >stdout 2>stderr
  status=$?
  n=$(grep -c 'OMP_NUM_THREADS' stderr)
  if [ "$status" != 0 ] || [ "$n" -gt 1 ] || ! cmp -s stdout "$cases/one-family/expected/stdout"; then
    bad "OMP_NUM_THREADS=abc: status $status, $n warnings: $(head -c 300 stderr)"
    break
  fi
done

# A 250-byte output name.
in_case one-family
long=$(printf 'r%.0s' $(seq 250))
sed -i "5s/result907.txt/$long/" parameters
"$bin" </dev/null >stdout 2>stderr
status=$?
[ "$status" = 0 ] && cmp -s "$long" "$cases/one-family/expected/result907.txt" && [ -z "$(ls -A | grep partial)" ] ||
  bad "a 250-byte output name: status $status, $(head -c 300 stderr)"

[ "$failures" = 0 ] && echo "streams: all passed"
[ "$failures" = 0 ]
