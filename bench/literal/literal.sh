#!/usr/bin/env bash
# qtshare against the literal algorithm on the study of 600 trios x 100
# markers x 1000 permutations: simulates the study, checks that
# qtshare-literal-bench leaves qtshare's bytes (output file and standard
# output, both ways of summing the EM posteriors), times qtshare with 1
# thread and with all threads and the literal program (hyperfine, medians),
# and prints the ratios, the stages of both (one run each) and the machine
# load before and after.
#
#   bench/literal/literal.sh BUILD [RUNS]     (RUNS of each literal timing, default 3)
set -euo pipefail
build=$(readlink -f "${1:?usage: literal.sh BUILD [RUNS]}")
runs=${2:-3}
qtshare=$build/qtshare
literal=$build/bench/literal/qtshare-literal-bench
simulate=$build/tools/simulate/qtshare-simulate
for p in "$qtshare" "$literal" "$simulate"; do
  [ -x "$p" ] || { echo "literal.sh: $p not built" >&2; exit 2; }
done
command -v hyperfine >/dev/null || { echo "literal.sh: hyperfine not found (Debian package hyperfine)" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
load() { cut -d' ' -f1-3 /proc/loadavg; }

"$simulate" --out "$work/study" --families 600 --markers 100 --permutations 1000 >/dev/null
for name in qtshare literal named; do cp -r "$work/study" "$work/$name"; done
(cd "$work/qtshare" && "$qtshare" --threads 1 </dev/null >stdout.txt 2>/dev/null)
(cd "$work/literal" && "$literal" . --stages </dev/null >stdout.txt 2>stages.txt)
(cd "$work/named" && "$literal" . --stages --named-posteriors </dev/null >stdout.txt 2>stages.txt)
same=yes
for name in literal named; do
  for f in result.txt stdout.txt; do cmp -s "$work/qtshare/$f" "$work/$name/$f" || same=NO; done
done
echo "study: 600 trios x 100 markers x 1000 permutations (qtshare-simulate --families 600 --markers 100 --permutations 1000)"
echo "output file and standard output of qtshare-literal-bench identical to qtshare's (both forms): $same"
echo "stages of the literal program (one run each):"
sed 's/^/  posteriors over all haplotypes: /' "$work/literal/stages.txt"
sed 's/^/  posteriors over named ones:     /' "$work/named/stages.txt"
[ "$same" = yes ] || exit 1
stage_bench=$build/bench/run/qtshare-stage-bench
if [ -x "$stage_bench" ]; then
  echo "stages of qtshare with 1 thread (qtshare-stage-bench, one run):"
  cp -r "$work/study" "$work/stages"
  OMP_NUM_THREADS=1 "$stage_bench" "$work/stages" </dev/null 2>&1 >/dev/null | grep -E '^(stage|whole)' | sed 's/^/  /'
fi

echo "load before timing: $(load)"
median() { /usr/bin/python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["results"][0]["median"])' "$1"; }
time_it() {  # time_it NAME FOLDER RUNS COMMAND
  local name=$1 dir=$2 n=$3
  shift 3
  (cd "$dir" && hyperfine -N --warmup 1 --runs "$n" --output null --export-json "$work/$name.json" "$*" \
    >"$work/$name.log" 2>&1) || { cat "$work/$name.log" >&2; exit 1; }
  grep -E 'Time \(mean' "$work/$name.log" | sed "s/^ */  $name: /"
}
time_it qtshare-1 "$work/qtshare" 20 "$qtshare --threads 1"
time_it qtshare-all "$work/qtshare" 20 "$qtshare"
time_it literal "$work/literal" "$runs" "$literal ."
time_it literal-named "$work/named" "$runs" "$literal . --named-posteriors"
echo "load after timing: $(load)"
/usr/bin/python3 - "$work" <<'PY'
import json, sys
w = sys.argv[1]
m = {n: json.load(open(f"{w}/{n}.json"))["results"][0]["median"] for n in
     ("qtshare-1", "qtshare-all", "literal", "literal-named")}
print("medians: qtshare 1 thread %.4f s, all threads %.4f s; literal %.2f s, literal with named posteriors %.2f s"
      % (m["qtshare-1"], m["qtshare-all"], m["literal"], m["literal-named"]))
for lit in ("literal", "literal-named"):
    print("%-14s / qtshare 1 thread: %6.0f x   / qtshare all threads: %6.0f x"
          % (lit, m[lit] / m["qtshare-1"], m[lit] / m["qtshare-all"]))
PY
