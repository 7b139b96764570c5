#!/usr/bin/env bash
# Runs every ```sh block of the README after the quick start (which .ci/run
# runs itself), then those of docs/*.md, in order, as one script, in a
# scratch copy of the examples, tools and bench folders with the build
# folder linked as build/.  A command in the README or docs that no longer
# works fails this test.  A block that needs a tool this machine lacks (GNU
# parallel for the power study) is left out, and once every other block has
# run the test reports itself skipped (status 77), naming the Debian package.
set -euo pipefail
root=$1
build=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$root/examples" "$root/bench" "$root/tools" "$work/"
ln -s "$build" "$work/build"
missing=""
command -v parallel >/dev/null 2>&1 || missing="parallel"
awk -v missing="$missing" '
  FNR == 1 { section = "" }
  /^## / { section = $0 }
  /^```sh$/ { if (section != "## Quick start") { inside = 1; block = ""; next } }
  /^```$/ && inside {
    inside = 0
    # the tools a block needs, as the README calls them
    if (missing == "parallel" && block ~ /(^|[ \/|(])(parallel |power\.sh)/) { skipped++; next }
    print "# --- block " ++n; printf "%s", block
    next
  }
  inside { block = block $0 "\n" }
  END { if (skipped) print "# --- " skipped " blocks left out" }
' "$root/README.md" "$root"/docs/*.md >"$work/readme.sh"
echo "running $(grep -c '^# --- block' "$work/readme.sh") README blocks"
cd "$work"
bash -euo pipefail readme.sh
if grep -q '^# --- .* blocks left out' readme.sh; then
  echo "SKIP: $(sed -n 's/^# --- \(.*\) blocks left out/\1/p' readme.sh) README blocks need GNU parallel (Debian package parallel); the others passed"
  exit 77
fi
