#!/usr/bin/env bash
# Runs qtshare on every case in cases/ in a fresh copy of its input folder and
# compares standard output, standard error (empty), the files left behind and
# the exit status with expected/, byte for byte.
set -u
bin=$(readlink -f "${1:?usage: run.sh QTSHARE [CASE...]}")
shift
here=$(cd "$(dirname "$0")" && pwd)
if [ $# -gt 0 ]; then cases=("$@"); else cases=("$here"/cases/*/); fi
pass=0
fail=0
for dir in "${cases[@]}"; do
  case "$dir" in /*) ;; *) dir="$here/cases/$dir" ;; esac
  name=$(basename "$dir")
  work=$(mktemp -d)
  cp -r "$dir/input/." "$work/"
  (cd "$work" && "$bin" </dev/null >stdout 2>stderr; echo $? >exit-status)
  bad=""
  for want in "$dir"/expected/*; do
    f=$(basename "$want")
    if [ ! -f "$work/$f" ]; then
      bad="$bad $f missing;"
    elif ! cmp -s "$want" "$work/$f"; then
      bad="$bad $f differs at line $(cmp "$want" "$work/$f" | sed 's/.*line //');"
    fi
  done
  for got in "$work"/*; do
    f=$(basename "$got")
    [ -e "$dir/input/$f" ] || [ -e "$dir/expected/$f" ] || [ "$f" = stderr ] || bad="$bad unexpected file $f;"
  done
  [ -s "$work/stderr" ] && bad="$bad standard error not empty: $(head -c 200 "$work/stderr");"
  if [ -z "$bad" ]; then
    pass=$((pass + 1))
    echo "PASS $name"
  else
    fail=$((fail + 1))
    echo "FAIL $name:$bad"
  fi
  rm -rf "$work"
done
echo "conformance: $pass passed, $fail failed"
[ "$fail" = 0 ]
