#!/usr/bin/env bash
# The literal benchmark's program is the baseline of a speed-up figure only
# if it computes what qtshare computes: every conformance case run through it
# must leave the expected files and standard output, and simulated studies
# with the offspring filter, the pruning's ranking fallback, missing alleles,
# multi-allelic markers and merging at work must give qtshare's bytes, with
# the EM's family posteriors summed either way.
#
#   literal.sh QTSHARE_LITERAL_BENCH QTSHARE QTSHARE_SIMULATE CONFORMANCE_RUNNER
set -euo pipefail
literal=$(readlink -f "$1")
qtshare=$2
simulate=$3
runner=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The conformance runner runs its program in each case's folder.
printf '#!/bin/sh\nexec "%s" .\n' "$literal" >"$work/in-folder.sh"
chmod +x "$work/in-folder.sh"
"$runner" "$work/in-folder.sh"

# Two simulated studies of 60 families of 1-3 offspring, with 30 cM between
# neighbouring markers and merging at a cut-off of 0.02.  "blocks": 12
# markers in blocks of 4, 40 % of the alleles missing; some families' block
# candidates fall back on the ranking of their weights, and some further
# children are recombinants formed only at tolerance 1.  "joins": 9 markers
# in blocks of 3, 60 % missing; the ranking fallback in the joins too.
study() {  # study NAME SIMULATE-OPTION...
  local name=$1
  shift
  "$simulate" --out "$work/$name" --families 60 --offspring-min 1 --offspring-max 3 --recombination 3000 \
    --multiallelic 0.3 --max-alleles 4 --merge --alpha 0.02 --effect 0.5 --permutations 200 --seed 3 "$@" \
    >/dev/null
}
study blocks --markers 12 --block 4 --missing 0.4
study joins --markers 9 --block 3 --missing 0.6
run() {  # run STUDY NAME PROGRAM [ARG...]: a copy of the study, its stdout and exit status kept
  local from=$1 name=$2
  shift 2
  cp -r "$work/$from" "$work/$from-$name"
  local status=0
  (cd "$work/$from-$name" && "$@" </dev/null >stdout.txt 2>/dev/null) || status=$?
  echo "$status" >"$work/$from-$name/status.txt"
}
for s in blocks joins; do
  run $s qtshare "$qtshare"
  run $s literal "$literal" .
  run $s named "$literal" . --named-posteriors
  # qtshare's run record is its own; the literal program writes none.
  rm -f "$work/$s-qtshare/.qtshare.record"
  grep -q '^Overall' "$work/$s-qtshare/result.txt" && [ -s "$work/$s-qtshare/mergerare.txt" ] || {
    echo "FAIL: the qtshare run of study $s did not complete" >&2
    exit 1
  }
  for name in literal named; do
    if ! diff -r "$work/$s-qtshare" "$work/$s-$name"; then
      echo "FAIL: qtshare-literal-bench ($name) differs from qtshare on study $s" >&2
      exit 1
    fi
  done
done
echo "qtshare-literal-bench: the conformance cases and qtshare's bytes on two simulated studies"
