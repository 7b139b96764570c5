#!/usr/bin/env bash
# The genome-wide workflow (workflow/Snakefile) end to end on the bundled
# PLINK example.
#   workflow.sh local|slurm SOURCE_DIR QTSHARE QTSHARE_IMPORT QTSHARE_PLOT
# local: the collected tables equal those of the recipe done by hand (import
#   in windows, qtshare in every folder, collect); a rerun does nothing; a
#   workflow killed midway, or with a failing window, resumes and computes
#   only the windows that are missing.
#   Window folders purged from the import are imported again; a second
#   workflow on the same out is refused while the first runs.
# slurm: the same through the Slurm profile on a running cluster: tables
#   byte-identical to a local run, and a killed workflow resumed.
# An out named g$x'y (a shell would read $x) holds all the outputs, locally
#   and on Slurm.
# Every window run logs one line, so "computed twice" is counted, not guessed.
# Exit status 77: skipped (a tool or the cluster is missing).
set -u
mode=${1:?usage: $0 local|slurm SOURCE_DIR QTSHARE QTSHARE_IMPORT QTSHARE_PLOT}
source_dir=$(readlink -f "$2")
[ -x "$4" ] || { echo "SKIP: qtshare-import was not built (it needs htslib: Debian package libhts-dev)"; exit 77; }
plot_bin=$(readlink -f "$5")
# The import tests' helpers: import_bin and qtshare_bin, a scratch folder
# (the working folder, removed at the end), need_tool, pass, fail, finish.
set -- "$4" "$3"
source "$source_dir/tests/import/common.bash"
need_tool snakemake snakemake
if [ "$mode" = slurm ]; then
  for tool in sbatch squeue scontrol sinfo; do need_tool "$tool" "slurm-wlm (with munge)"; done
  if ! sinfo -h -N -o %t 2>/dev/null | grep -qE '^(idle|mix|alloc)'; then
    echo "SKIP: no Slurm node answers: start munged, slurmctld and slurmd (Debian packages munge, slurm-wlm) with .ci/slurm/start.sh, then export SLURM_CONF"
    exit 77
  fi
fi
# Snakemake polls cluster jobs every second instead of every ten when CI=true.
export CI=true

# The example (120 families, 40 markers), its second half moved to
# chromosome 2, in windows of 4 core markers with 2 flanking markers, 200
# permutations.
ln -s "$source_dir/examples/plink/study.ped" study.ped
awk 'NR > 20 { $1 = 2 } { print }' "$source_dir/examples/plink/study.map" >study.map
import_options="--file $work/study"
window=4 flank=2 permutations=200
tables=(genome.snps.tsv genome.windows.tsv)

# A qtshare in front of the real one, for the runs that are interrupted:
# with KILL_AFTER=K (and the pid of the workflow's process group in
# KILL_GROUP) the first window run that starts after K windows were computed
# kills the whole workflow, as a lost node or a closed terminal would;
# with FAIL_WINDOW=W the run of window W fails; with ARGS_LOG=FILE each run
# appends its window, the CPUs of its Slurm job and its options to FILE;
# with ALONGSIDE=DIR (a new folder) the first window run starts the same
# workflow in DIR and writes its exit status to DIR/status.
cat >qtshare-wrapper <<EOF
#!/usr/bin/env bash
if [ "\$1" != --version ]; then
  if [ -n "\${ALONGSIDE:-}" ] && mkdir "\$ALONGSIDE" 2>/dev/null; then
    ALONGSIDE= window=$window workflow "\$ALONGSIDE" --cores 1
    echo \$? >"\$ALONGSIDE/status"
  fi
  window=\$(basename "\$PWD"); window=\${window%%.part.*}
  if [ -n "\${KILL_AFTER:-}" ] && [ "\$(grep -c computed "\$RUNS_LOG" 2>/dev/null)" -ge "\$KILL_AFTER" ]; then
    kill -KILL -- "-\$(cat "\$KILL_GROUP")"
    sleep 5
  fi
  [ "\$window" = "\${FAIL_WINDOW:-}" ] && { echo "planted failure" >&2; exit 3; }
  [ -n "\${ARGS_LOG:-}" ] && echo "\$window \${SLURM_CPUS_PER_TASK:-none} \$*" >>"\$ARGS_LOG"
fi
exec "$qtshare_bin" "\$@"
EOF
chmod +x qtshare-wrapper

# workflow DIR [snakemake options...]: runs the workflow in DIR, its output in DIR/snake.log
workflow() {
  local dir=$1
  shift
  mkdir -p "$dir"
  snakemake -s "$source_dir/workflow/Snakefile" --directory "$dir" \
    --config out="${OUT_NAME:-genome}" qtshare="$work/qtshare-wrapper" qtshare_import="$import_bin" qtshare_plot="$plot_bin" \
    import_options="$import_options" window=$window flank=$flank permutations=$permutations threads=2 import_threads=2 \
    qtshare_options="${QTSHARE_OPTIONS:-}" window_jobs="${WINDOW_JOBS:-4}" core_markers="${CORE_MARKERS:-true}" \
    "$@" >>"$dir/snake.log" 2>&1
}
# workflow_killed DIR [snakemake options...]: as workflow, in its own process group, killed by the wrapper
workflow_killed() {
  local dir=$1
  mkdir -p "$dir"
  KILL_AFTER=${KILLS:-3} KILL_GROUP=$work/$dir/group RUNS_LOG=$work/$dir/genome/runs.log setsid bash -c \
    "echo \$\$ >'$dir/group'; \"\$@\"" workflow-session workflow_in_group "$@" &
  { wait $!; } 2>/dev/null
}
export -f workflow
export source_dir work import_bin plot_bin import_options window flank permutations
workflow_in_group() { workflow "$@"; }
export -f workflow_in_group
# computed DIR [OUT]: the window runs computed in OUT (DIR/genome)
computed() { grep -c computed "${2:-$1/genome}/runs.log" 2>/dev/null || echo 0; }
# no window computed twice, and every window of the manifest computed once (each_once WHAT DIR [OUT])
each_once() {
  local what=$1 dir=$2 out=${3:-$2/genome} twice
  twice=$(grep computed "$out/runs.log" | sort | uniq -d)
  [ -z "$twice" ] && pass || fail "$what: computed twice: $twice"
  [ "$(computed "$dir" "$out")" = "$windows" ] && pass || fail "$what: $(computed "$dir" "$out") windows computed, expected $windows"
}
same_tables() {
  local what=$1 a=$2 b=$3 t
  for t in "${tables[@]}"; do
    if cmp -s "$a/$t" "$b/$t"; then pass; else fail "$what: $t differs"; diff "$a/$t" "$b/$t" | head -5; fi
  done
}

# The recipe by hand: the reference tables.
mkdir -p byhand
"$import_bin" $import_options --window $window --flank $flank --permu $permutations --out byhand/import 2>byhand/import.err ||
  { fail "import: $(cat byhand/import.err)"; finish; }
windows=$(($(grep -vc '^#' byhand/import/manifest.tsv) - 1))
# Each window tested over its core: markers core_first - first + 1 to
# core_last - first + 1 of its folder.  byhand-all tests every marker, as
# the workflow does with core_markers=false.
cp -r byhand byhand-all
while IFS=$'\t' read -r _ folder _ first _ core_first core_last _; do
  (cd "byhand/import/$folder" && "$qtshare_bin" --marker-stats marker_stats.tsv \
    --core-markers $((core_first - first + 1))-$((core_last - first + 1)) </dev/null >stdout.txt 2>&1) ||
    fail "qtshare in $folder"
  (cd "byhand-all/import/$folder" && "$qtshare_bin" --marker-stats marker_stats.tsv </dev/null >stdout.txt 2>&1) ||
    fail "qtshare in $folder, every marker"
done < <(tail -n +2 byhand/import/manifest.tsv)
for recipe in byhand byhand-all; do
  "$import_bin" collect --out $recipe/genome $recipe/import/manifest.tsv 2>$recipe/collect.err ||
    { fail "collect: $(cat $recipe/collect.err)"; finish; }
done
# The flanks are untested (NA), the core's markers have their p-values.
[ "$(grep -c 'th marker  NA$' byhand/import/w002/stdout.txt)" = $((2 * flank)) ] &&
  [ "$(grep -c 'th marker  [0-9]' byhand/import/w002/stdout.txt)" = "$window" ] && pass ||
  fail "a window's core run: $(grep 'th marker' byhand/import/w002/stdout.txt | tr '\n' ' ')"
[ "$windows" = 10 ] && pass || fail "expected 10 windows, 5 on each chromosome, found $windows"

if [ "$mode" = local ]; then
  # Settings the workflow owns or cannot use are refused before anything runs.
  while IFS='|' read -r setting message; do
    snakemake -s "$source_dir/workflow/Snakefile" --directory refused -n --config qtshare="$qtshare_bin" \
      qtshare_import="$import_bin" qtshare_plot="$plot_bin" "$setting" >refused.log 2>&1 &&
      fail "$setting was accepted" || { grep -qF "$message" refused.log && pass || fail "$setting: $(tail -3 refused.log)"; }
  done <<'EOF'
window=0|config window: 0 is below 1
flank=-1|config flank: -1 is below 0
import_options=--file study --window=3|config import_options: --window is set by the workflow
import_options=--file study --threads 3|config import_options: --threads is set by the workflow
qtshare_options=--two-sided --threads 3|config qtshare_options: --threads is set by the workflow
qtshare_options=--core-markers 1-4|config qtshare_options: --core-markers is set by the workflow
core_markers=sometimes|config core_markers: expected true or false, found 'sometimes'
qtshare=no/such/qtshare|config qtshare: no/such/qtshare is not a program here
window=abc|config window: expected a whole number, found 'abc'
permutations=999.9|config permutations: expected a whole number, found 999.9
flank=-0.5|config flank: expected a whole number, found -0.5
windw=5|config windw: not a setting of this workflow (did you mean window?)
out=|config out: expected a folder name, found nothing (unset)
out=/|config out: expected a folder name, found '/' (the filesystem root)
import_options=--file 'study|config import_options: No closing quotation in "--file 'study"
EOF
  # None of them ended in a Python traceback.
  grep -q Traceback refused.log && fail "a refused setting printed a traceback: $(head -5 refused.log)" || pass

  # The README's command, with the configuration as it ships, from a folder
  # that holds the examples and the build.
  mkdir readme
  ln -s "$source_dir/examples" readme/examples
  ln -s "$(dirname "$qtshare_bin")" readme/build
  (cd readme && snakemake -s "$source_dir/workflow/Snakefile" --cores 2 >snake.log 2>&1) &&
    [ "$(wc -l < readme/genome/genome.snps.tsv)" = 41 ] && pass ||
    fail "the README's command: $(tail -20 readme/snake.log)"
fi

if [ "$mode" = local ]; then
  workflow full --cores 3 && pass || { fail "workflow: $(tail -20 full/snake.log)"; finish; }
  same_tables "workflow and recipe by hand" byhand full/genome
  # 10 windows in at most 4 jobs: batches of 3, 3, 2 and 2 consecutive windows.
  [ "$(grep -o 'runs/batches/b[0-9-]*\.done' full/snake.log | sort -u | tr '\n' ' ')" = \
    "runs/batches/b01-03.done runs/batches/b04-06.done runs/batches/b07-08.done runs/batches/b09-10.done " ] &&
    pass || fail "the batches: $(grep -o 'runs/batches/b[0-9-]*\.done' full/snake.log | sort -u | tr '\n' ' ')"
  [ "$(grep -c '^rule windows:' full/snake.log)" = 4 ] && pass || fail "$(grep -c '^rule windows:' full/snake.log) window jobs, expected 4"
  # More jobs allowed than there are windows: one window a job, the same tables.
  WINDOW_JOBS=25 workflow single --cores 3 && pass || fail "one window a job: $(tail -20 single/snake.log)"
  [ "$(grep -c '^rule windows:' single/snake.log)" = "$windows" ] && pass || fail "$(grep -c '^rule windows:' single/snake.log) jobs for $windows windows"
  same_tables "one window a job" byhand single/genome
  [ "$(cut -f1 full/genome/genome.snps.tsv | sort | uniq -c | awk '{ printf "%s:%s ", $2, $1 }')" = "1:20 2:20 CHR:1 " ] &&
    pass || fail "expected 20 SNPs on each chromosome"
  # The tables carry the runs' signed statistics; pandas loads them as they are.
  [ "$(tail -n +2 full/genome/genome.snps.tsv | cut -f8 | grep -c NA)" = 0 ] && pass ||
    fail "SNPs without their signed statistic: $(tail -n +2 full/genome/genome.snps.tsv | cut -f8 | sort | uniq -c | head -3)"
  grep -q '<figure id="top-window">' full/genome/genome.report.html && pass || fail "no study report: $(cat full/genome/logs/report.log)"
  for picture in manhattan qq top-window; do
    grep -q '</svg>' "full/genome/genome.$picture.svg" && pass || fail "no $picture plot: $(cat full/genome/logs/plots.log)"
  done
  each_once "full run" full
  # The windows' logs show their progress; runs.log which windows started.
  grep -qx "permutations 0/$permutations  0.0 s" full/genome/logs/w001.log &&
    grep -Eqx "permutations $permutations/$permutations  [0-9]+\.[0-9] s  done" full/genome/logs/w001.log && pass ||
    fail "no progress in the window's log: $(cat full/genome/logs/w001.log)"
  [ "$(grep -c started full/genome/runs.log)" = "$windows" ] &&
    [ "$(grep -n . full/genome/runs.log | grep -m1 'w001 ' | cut -d: -f2)" = "w001 started" ] && pass ||
    fail "runs.log does not say which windows started: $(head -5 full/genome/runs.log)"
  for run in full/genome/runs/w*/; do
    [ -s "$run/result.txt" ] && [ -s "$run/inputs" ] || fail "incomplete run folder $run"
  done
  workflow full --cores 3 && grep -q 'Nothing to be done' full/snake.log && pass || fail "the rerun did something"
  [ "$(computed full)" = "$windows" ] && pass || fail "the rerun computed windows"
  # Window jobs run again with nothing changed (as after lost bookkeeping): every run is kept.
  workflow full --cores 3 --forcerun windows && pass || fail "forced rerun: $(tail -20 full/snake.log)"
  [ "$(computed full)" = "$windows" ] && [ "$(grep -c kept full/genome/runs.log)" = "$windows" ] && pass ||
    fail "forced rerun: $(grep -c kept full/genome/runs.log) of $windows runs kept"
  same_tables "forced rerun" byhand full/genome

  # Every marker tested (core_markers=false): the tables of the recipe
  # without cores, every window computed again.
  CORE_MARKERS=false workflow allmarkers --cores 3 && pass || fail "core_markers=false: $(tail -20 allmarkers/snake.log)"
  same_tables "core_markers=false" byhand-all allmarkers/genome
  grep -q 'core_markers' allmarkers/genome/runs/w001/qtshare.log 2>/dev/null && fail "core_markers=false passed a core" || pass
  grep -qx 'core_markers	3-6' full/genome/runs/w002/qtshare.log && grep -q "options:.*--core-markers 3-6" full/genome/runs/w002/inputs &&
    pass || fail "the window's core is not in its log and inputs: $(cat full/genome/runs/w002/inputs | head -3)"

  # Other qtshare options: every window is computed again, none of the old
  # runs is kept, and the tables show what the runs did (qtshare.log).
  QTSHARE_OPTIONS="--two-sided --adaptive 10" workflow full --cores 3 && pass || fail "two-sided: $(tail -20 full/snake.log)"
  [ "$(computed full)" = $((2 * windows)) ] && [ "$(grep -c kept full/genome/runs.log)" = "$windows" ] && pass ||
    fail "two-sided after one-sided: $(computed full) runs computed"
  [ "$(tail -n +2 full/genome/genome.snps.tsv | cut -f16 | sort -u)" = two-sided ] && pass ||
    fail "the two-sided runs are not in the table"
  # with H = 10, a window whose SNPs are all far from significant stops long before 200 permutations
  [ "$(tail -n +2 full/genome/genome.windows.tsv | awk -F'\t' '$10 < 200' | wc -l)" -gt 0 ] && pass ||
    fail "no window stopped early: $(cut -f10 full/genome/genome.windows.tsv | tr '\n' ' ')"

  # Killed after 3 windows, with 2 running at a time: the windows in flight die with it.
  workflow_killed killed --cores 2
  k=$(computed killed)
  [ "$k" -ge 3 ] && [ "$k" -lt "$windows" ] && pass || fail "killed after $k of $windows windows"
  [ ! -e killed/genome/genome.snps.tsv ] && pass || fail "tables written by a killed workflow"
  for run in killed/genome/runs/w*; do
    case $run in
      *.part.*) ;;
      *.done) ;;
      *) [ -s "$run/result.txt" ] && [ -s "$run/inputs" ] || fail "a killed run left $run looking finished" ;;
    esac
  done
  # A killed snakemake leaves its lock behind: unlock, then resume.
  workflow killed --unlock && workflow killed --cores 2 --rerun-incomplete && pass || fail "resume: $(tail -20 killed/snake.log)"
  each_once "killed and resumed" killed
  same_tables "killed and resumed" byhand killed/genome

  # Two batches of 5 windows, one job at a time, killed as the third window
  # starts: the batch that ran is cut short after two of its windows; resumed,
  # it keeps those two and computes its other three.
  WINDOW_JOBS=2 KILLS=2 workflow_killed cut --cores 1
  before=$(grep computed cut/genome/runs.log | sed 's/ computed//' | sort | tr '\n' ' ')
  [ "$(computed cut)" = 2 ] && [ -z "$(ls cut/genome/runs/batches/*.done 2>/dev/null)" ] && pass ||
    fail "killed within a batch: $(computed cut) computed, marks $(ls cut/genome/runs/batches)"
  WINDOW_JOBS=2 workflow cut --unlock && WINDOW_JOBS=2 workflow cut --cores 1 --rerun-incomplete && pass ||
    fail "resume within a batch: $(tail -20 cut/snake.log)"
  [ "$(grep kept cut/genome/runs.log | sed 's/ kept//' | sort | tr '\n' ' ')" = "$before" ] && pass ||
    fail "the cut batch's finished windows ($before) were not kept: $(tr '\n' ' ' <cut/genome/runs.log)"
  each_once "killed within a batch and resumed" cut
  same_tables "killed within a batch and resumed" byhand cut/genome

  # One window fails; the others go on (--keep-going), the rest of its batch
  # too; the rerun computes that window only.
  FAIL_WINDOW=w002 workflow failed --cores 3 --keep-going && fail "a failing window went unnoticed" || pass
  [ "$(computed failed)" = $((windows - 1)) ] && pass || fail "with one failing window, $(computed failed) computed"
  [ ! -e failed/genome/runs/w002 ] && pass || fail "the failed window left a run folder"
  # Before the rerun a scratch purge takes the folders of the failed window
  # and of w001 (whose run had finished) from the import, and w003's files:
  # they are imported again.
  rm -r failed/genome/import/w001 failed/genome/import/w002 failed/genome/import/w003/*
  workflow failed --cores 3 && pass || fail "rerun after the failure: $(tail -20 failed/snake.log)"
  # Its batch runs again: the batch's other windows are kept.
  [ "$(grep computed failed/genome/runs.log | tail -n +$windows)" = "w002 computed" ] && pass ||
    fail "the rerun: $(grep computed failed/genome/runs.log | tail -n +$windows)"
  [ "$(grep -v started failed/genome/runs.log | tail -n 6 | sort | tr '\n' ' ')" = \
    "w001 imported again w001 kept w002 computed w002 imported again w003 imported again w003 kept " ] && pass ||
    fail "the purged windows: $(tail -n 8 failed/genome/runs.log | tr '\n' ' ')"
  [ -z "$(ls -d failed/genome/import.again.* 2>/dev/null)" ] && pass || fail "a scratch import was left behind"
  each_once "failed and rerun" failed
  same_tables "failed and rerun" byhand failed/genome

  # The import's inputs changed since (their times kept, so snakemake does not
  # import again): a purged window is not taken from a new import that
  # differs from the rest; with its manifest gone, the import is done again
  # once the old one is removed, and the runs of unchanged windows are kept.
  mkdir purged
  cp study.ped purged/study.ped
  cp -p study.map purged/study.map
  import_options="--file $work/purged/study" workflow purged --cores 3 && pass || fail "workflow: $(tail -20 purged/snake.log)"
  # A folder that lacks a file that is not always written (here import.log,
  # on X x_sexes.txt) is made again with the batch's purged folder.
  rm -r purged/genome/import/w004 purged/genome/import/w005/import.log
  import_options="--file $work/purged/study" workflow purged --cores 3 --forcerun windows && pass || fail "restored: $(tail -20 purged/snake.log)"
  [ "$(grep -c 'imported again' purged/genome/runs.log) $(computed purged)" = "2 $windows" ] &&
    [ -f purged/genome/import/w005/import.log ] && pass || fail "a window without its import.log: $(tr '\n' ' ' <purged/genome/runs.log)"
  # m18, in the core of w005 and the flank of w004: a founder's genotype missing
  awk 'NR == 1 { $(6 + 2 * 18 - 1) = 0; $(6 + 2 * 18) = 0 } { print }' study.ped >purged/study.ped.new
  touch -r purged/study.ped purged/study.ped.new
  mv purged/study.ped.new purged/study.ped
  rm -r purged/genome/import/w004
  import_options="--file $work/purged/study" workflow purged --cores 3 --forcerun windows && fail "a window of another import was taken" ||
    { grep -qF "w004 cannot be imported again: a new import differs from genome/import in " purged/genome/logs/b04-06.log &&
      grep -qF " w005/pedigree.dat " purged/genome/logs/b04-06.log &&
      grep -qF "remove genome/import and run the workflow again" purged/genome/logs/b04-06.log && pass ||
      fail "a changed import: $(cat purged/genome/logs/b04-06.log)"; }
  [ ! -e purged/genome/import/w004 ] && [ -z "$(ls -d purged/genome/import.again.* 2>/dev/null)" ] && pass ||
    fail "the refused import again left files"
  cp study.ped purged/study.ped.new
  touch -r purged/study.ped purged/study.ped.new
  mv purged/study.ped.new purged/study.ped
  rm purged/genome/import/manifest.tsv
  import_options="--file $work/purged/study" workflow purged --cores 3 && fail "an import without its manifest was used" ||
    { grep -qF "genome/import/manifest.tsv is missing (the import was cut short or purged): remove genome/import and run the workflow again" purged/snake.log &&
      pass || fail "no manifest: $(tail -5 purged/snake.log)"; }
  rm -r purged/genome/import
  import_options="--file $work/purged/study" workflow purged --cores 3 && pass || fail "imported again: $(tail -20 purged/snake.log)"
  each_once "imported again" purged
  same_tables "imported again" byhand purged/genome

  # Two workflows on one out, from different folders: the second, started
  # while the first runs its first window, is refused naming the first, which
  # goes on alone. The out is named g$x'y: a shell would read $x in it.
  shared=$work/'g$x'"'"'y'
  ALONGSIDE=$work/second OUT_NAME=$shared workflow first --cores 2 && pass || fail "the first workflow: $(tail -20 first/snake.log)"
  [ "$(cat second/status)" = 1 ] &&
    grep -qF "config out: $shared is in use by another workflow (pid " second/snake.log &&
    grep -qF " in $work/first): let it finish, or give this one another out" second/snake.log && pass ||
    fail "the second workflow on one out: $(cat second/status) $(tail -5 second/snake.log)"
  each_once "the first of two workflows on one out" first "$shared"
  same_tables "the first of two workflows on one out" byhand "$shared"
  [ "$(ls -A first | tr '\n' ' ')" = ".snakemake snake.log " ] && [ ! -e "$work/g'y" ] && pass ||
    fail "outputs outside $shared: $(ls -A first "$work" | tr '\n' ' ')"
else
  profile=$source_dir/workflow/profiles/slurm
  # Its out is named g$x'y: the Slurm jobs' command lines carry it, and a shell would read $x in it.
  odd='g$x'"'"'y'
  ARGS_LOG=$work/args.log OUT_NAME=$odd workflow cluster --profile "$profile" && pass || { fail "workflow on Slurm: $(tail -20 cluster/snake.log)"; finish; }
  [ "$(ls -A cluster | grep -v '^\.snakemake$' | tr '\n' ' ')" = "$odd snake.log " ] && pass ||
    fail "outputs outside cluster/$odd: $(ls -A cluster | tr '\n' ' ')"
  workflow local --cores 4 && pass || fail "local workflow: $(tail -20 local/snake.log)"
  same_tables "Slurm and a local run" local/genome "cluster/$odd"
  same_tables "Slurm and a run by hand" byhand "cluster/$odd"
  each_once "Slurm run" cluster "cluster/$odd"
  grep -q "Submitted job .* with external jobid" cluster/snake.log && pass || fail "no job went to Slurm"
  # threads: 2 asks Slurm for 2 CPUs a job, and each run uses the CPUs of its job.
  # Each window's own core: w002's markers 3-6 (1-4 on chromosome 1's first).
  [ "$(cut -d' ' -f2- args.log | sed 's/ [0-9]*-[0-9]*$//' | sort -u)" = "2 --threads 2 --progress /dev/fd/3 --marker-stats marker_stats.tsv --core-markers" ] &&
    [ "$(wc -l <args.log)" = "$windows" ] && grep -q '^w002 .* --core-markers 3-6$' args.log && pass ||
    fail "the runs' CPUs and options: $(sort args.log | head -3)"
  # The import and 4 batches of windows went to Slurm (collect and the plots run where snakemake runs).
  [ "$(grep -c 'Submitted job .* with external jobid' cluster/snake.log)" = 5 ] && pass ||
    fail "$(grep -c 'Submitted job .* with external jobid' cluster/snake.log) Slurm jobs, expected 5"

  # Killed after 3 windows: Slurm jobs already submitted finish on their own;
  # once they are done, the resumed workflow keeps their runs.
  workflow_killed killed --profile "$profile" --jobs 2
  for _ in $(seq 120); do
    [ -z "$(squeue -h -o '%i %Z' | grep -F "$work/killed")" ] && break
    sleep 0.5
  done
  k=$(computed killed)
  [ "$k" -lt "$windows" ] && pass || fail "all $windows windows were computed, none is left to resume"
  workflow killed --unlock && workflow killed --profile "$profile" && pass || fail "resume on Slurm: $(tail -20 killed/snake.log)"
  each_once "killed and resumed on Slurm" killed
  same_tables "killed and resumed on Slurm" byhand killed/genome
fi
finish
