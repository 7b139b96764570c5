#!/usr/bin/env bash
# Runs every ```sh block of the README after the quick start (which .ci/run
# runs itself), in order, as one script, in a scratch copy of the examples,
# tools and bench folders with the build folder linked as build/.  A command
# in the README that no longer works fails this test.
set -euo pipefail
root=$1
build=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$root/examples" "$root/bench" "$root/tools" "$work/"
ln -s "$build" "$work/build"
awk '
  /^## / { section = $0 }
  /^```sh$/ { if (section != "## Quick start") { inside = 1; print "# --- block " ++n; next } }
  /^```$/ { inside = 0 }
  inside { print }
' "$root/README.md" >"$work/readme.sh"
echo "running $(grep -c '^# --- block' "$work/readme.sh") README blocks"
cd "$work"
bash -euo pipefail readme.sh
