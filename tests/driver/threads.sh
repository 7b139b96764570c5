#!/usr/bin/env bash
# A whole run on 300 families with one thread and with four: standard
# output, standard error, exit status and every file byte for byte the same.
# With a third of the alleles missing, two joins hold some 70 000 and 120 000
# configurations, past the size at which the E-step goes parallel, so the
# E-step, the haplotypes' posterior counts and the joins' pruning run in
# parallel as well as the blocks, the scores and the permutations.
#
#   threads.sh QTSHARE QTSHARE_SIMULATE
set -euo pipefail
qtshare=$1
simulate=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$simulate" --out "$work/data" --families 300 --markers 12 --block 4 --missing 0.3 --merge \
  --permutations 300 --seed 5 >/dev/null
for t in 1 4; do
  cp -r "$work/data" "$work/threads-$t"
  status=0
  (cd "$work/threads-$t" && OMP_NUM_THREADS=$t "$qtshare" </dev/null >stdout.txt 2>stderr.txt) || status=$?
  echo "$status" >"$work/threads-$t/status.txt"
done
if ! diff -r "$work/threads-1" "$work/threads-4"; then
  echo "FAIL: the outputs with 1 and 4 threads differ" >&2
  exit 1
fi
# The same outputs, and those of a complete run.
if [ "$(cat "$work/threads-1/status.txt")" != 0 ] || ! grep -q '^Overall' "$work/threads-1/result.txt" ||
  [ ! -s "$work/threads-1/mergerare.txt" ]; then
  echo "FAIL: the run did not complete:" >&2
  cat "$work/threads-1/stdout.txt" "$work/threads-1/stderr.txt" >&2
  exit 1
fi
# The two-sided test with the sequential stop, on the same families: the
# tabled permutation sums on both sides and the stop's waves of blocks.
for t in 1 4; do
  cp -r "$work/data" "$work/stop-$t"
  (cd "$work/stop-$t" && OMP_NUM_THREADS=$t "$qtshare" --two-sided --adaptive 40 </dev/null >stdout.txt 2>stderr.txt)
done
if ! diff -r "$work/stop-1" "$work/stop-4"; then
  echo "FAIL: the two-sided test with the stop differs with 1 and 4 threads" >&2
  exit 1
fi
echo "1 and 4 threads: every output byte for byte the same"
