#!/usr/bin/env bash
# Runs every ```sh block of the README after the quick start (which .ci/run
# runs itself), then those of docs/*.md, in order, as one script, in a
# scratch copy of the examples, tools and bench folders with the build
# folder linked as build/.  A command in the README or docs that no longer
# works fails this test.  A block that needs a tool this machine lacks (GNU
# parallel, plink1.9, htslib) is left out, and once every other block has
# run the test reports itself skipped (status 77), naming the Debian packages.
set -euo pipefail
root=$1
build=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$root/examples" "$root/bench" "$root/tools" "$work/"
ln -s "$build" "$work/build"
# The tools a block may need, as the README calls them: a block that needs
# one this machine lacks is left out, and the test then reports itself
# skipped, naming the Debian packages.
missing=()
command -v parallel >/dev/null 2>&1 || missing+=("parallel")
command -v plink1.9 >/dev/null 2>&1 || missing+=("plink1.9")
# VCF output and input come with htslib, which the programs link when built with it.
ldd "$build/tools/simulate/qtshare-simulate" 2>/dev/null | grep -q libhts || missing+=("libhts-dev")
awk -v missing=" ${missing[*]-} " '
  FNR == 1 { section = "" }
  /^## / { section = $0 }
  /^```sh$/ { if (section != "## Quick start") { inside = 1; block = ""; next } }
  /^```$/ && inside {
    inside = 0
    if ((index(missing, " parallel ") && block ~ /(^|[ \/|(])(parallel |power\.sh)/) ||
        (index(missing, " plink1.9 ") && block ~ /(^|[ \/|(])(plink1\.9 )/) ||
        (index(missing, " libhts-dev ") && block ~ /--vcf /)) { skipped++; next }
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
  echo "SKIP: $(sed -n 's/^# --- \(.*\) blocks left out/\1/p' readme.sh) README blocks need what this machine lacks (Debian packages: ${missing[*]}); the others passed"
  exit 77
fi
