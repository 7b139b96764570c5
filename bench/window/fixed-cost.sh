#!/usr/bin/env bash
# The fixed cost of the genome-wide workflow's windows: windows of WINDOW +
# FLANK markers over FAMILIES trios, as qtshare-import writes them for the
# workflow, each run as the workflow runs it (qtshare OPTIONS --threads 1
# --core-markers A-B --progress LOG, with OMP_WAIT_POLICY=passive) one after
# another; prints
# the CPU time (user + system) a window over WINDOWS windows, and with
# valgrind the instructions of the first window under callgrind.  With a
# second build, both builds run the same windows in turn (A, B, A, B, ...),
# so that a busy machine weighs on both alike, and their outputs are
# compared byte for byte.
#
#   bench/window/fixed-cost.sh BUILD_DIR [OTHER_BUILD_DIR]
#
# Settings from the environment (defaults in brackets): FAMILIES [2000]
# WINDOW [20] FLANK [5] WINDOWS [100] ROUNDS [3] OPTIONS ["--allele-test
# --adaptive 10"] CORE [1: each window tested over its core, A-B from the
# import's manifest, as the workflow's core_markers: true; 0: every marker]
# SEED [1] WORK [a new temporary folder] KEEP [0: remove WORK].
# OMP_WAIT_POLICY is passive unless set, as the workflow sets it (qtshare
# starts itself again without it).
# The callgrind count needs valgrind (Debian package valgrind); without it
# that line is left out.  Valgrind's processor has no SHA instructions, so
# there the run record's checksums take their portable code (about 60 M
# instructions of a 2000-trio window that natively cost under 1 %).
set -euo pipefail
builds=()
for b in "$@"; do builds+=("$(cd "$b" && pwd)"); done
[ ${#builds[@]} -ge 1 ] || { echo "usage: $0 BUILD_DIR [OTHER_BUILD_DIR]" >&2; exit 2; }
families=${FAMILIES:-2000} window=${WINDOW:-20} flank=${FLANK:-5} windows=${WINDOWS:-100}
rounds=${ROUNDS:-3} seed=${SEED:-1} core=${CORE:-1}
export OMP_WAIT_POLICY=${OMP_WAIT_POLICY:-passive}
read -r -a options <<<"${OPTIONS:---allele-test --adaptive 10}"
work=${WORK:-$(mktemp -d)}
mkdir -p "$work"
[ "${KEEP:-0}" = 1 ] || trap 'rm -rf "$work"' EXIT
load() { cut -d' ' -f1-3 /proc/loadavg; }

markers=$((windows * window))
first=${builds[0]}
"$first/tools/simulate/qtshare-simulate" --plink "$work/study" --families "$families" --offspring 1 \
  --markers "$markers" --effect 0 --seed "$seed" >/dev/null
"$first/tools/import/qtshare-import" --bfile "$work/study" --out "$work/windows" --window "$window" \
  --flank "$flank" --threads 1 >/dev/null 2>&1
# Each window's --core-markers, by folder: its core's first and last marker
# counted within the window.
declare -A cores
while IFS=$'\t' read -r _ folder _ from _ core_from core_to _; do
  [ "$folder" != folder ] || continue
  cores[$folder]=$((core_from - from + 1))-$((core_to - from + 1))
done <"$work/windows/manifest.tsv"
shown=
[ "$core" = 1 ] && shown=" --core-markers A-B"
echo "== $windows windows of $window + $flank markers x $families trios, qtshare ${options[*]} --threads 1$shown" \
  "--progress LOG (OMP_WAIT_POLICY=$OMP_WAIT_POLICY)"

# The options of window W's run, in the array `args`.
window_args() {
  args=("${options[@]}" --threads 1)
  if [ "$core" = 1 ]; then args+=(--core-markers "${cores[$1]}"); fi
}

# run BUILD N: every window by BUILD's qtshare, in $work/runN; prints the CPU
# clock ticks of the runs.  qtshare is called by its name from PATH, as the
# workflow calls it, so that the run logs of two builds can be compared.
run() {
  local out=$work/run$2
  rm -rf "$out" "$work/bin$2" "$work/progress"
  mkdir -p "$out" "$work/bin$2" "$work/progress"
  ln -s "$1/qtshare" "$work/bin$2/qtshare"
  for d in "$work"/windows/w*/; do cp -r "$d" "$out/$(basename "$d")"; done
  local me=$BASHPID start end  # this shell: the runs are its children's children
  start=$(awk '{ print $16 + $17 }' "/proc/$me/stat")
  for d in "$work"/windows/w*/; do
    local w args
    w=$(basename "$d")
    window_args "$w"
    (cd "$out/$w" && PATH=$work/bin$2:$PATH qtshare "${args[@]}" --progress "$work/progress/$w.log" \
      </dev/null >stdout.txt 2>stderr.txt)
  done
  end=$(awk '{ print $16 + $17 }' "/proc/$me/stat")
  echo $(((end - start)))
}
ticks=$(getconf CLK_TCK)
declare -A total
for ((r = 1; r <= rounds; r++)); do
  for i in "${!builds[@]}"; do
    before=$(load)
    t=$(run "${builds[$i]}" "$i")
    total[$i]=$((${total[$i]:-0} + t))
    awk -v t="$t" -v k="$ticks" -v n="$windows" -v b="${builds[$i]}" -v l0="$before" -v l1="$(load)" \
      'BEGIN { printf "round %d  %s: %.1f ms CPU a window (load %s to %s)\n", '"$r"', b, 1000 * t / k / n, l0, l1 }'
  done
done
for i in "${!builds[@]}"; do
  awk -v t="${total[$i]}" -v k="$ticks" -v n="$((windows * rounds))" -v b="${builds[$i]}" \
    'BEGIN { printf "%s: %.1f ms CPU a window over %d runs\n", b, 1000 * t / k / n, n }'
done
if [ ${#builds[@]} -ge 2 ]; then
  if diff -r "$work/run0" "$work/run1" >/dev/null; then
    echo "outputs: the same in every window (stdout, stderr, result file, run log)"
  else
    echo "outputs: DIFFER"; diff -r "$work/run0" "$work/run1" | head -5; exit 1
  fi
fi
if command -v valgrind >/dev/null; then
  w=$(ls -d "$work"/windows/w*/ | head -1)
  window_args "$(basename "$w")"
  for b in "${builds[@]}"; do
    rm -rf "$work/cg" && cp -r "$w" "$work/cg"
    (cd "$work/cg" && valgrind --tool=callgrind --callgrind-out-file="$work/cg.out" "$b/qtshare" "${args[@]}" \
      </dev/null >/dev/null 2>"$work/cg.err")
    echo "$b: $(awk '/Collected/ { print $4 }' "$work/cg.err") instructions under callgrind ($(basename "$w"))"
  done
else
  echo "callgrind: valgrind not found (Debian package valgrind)"
fi
