#!/usr/bin/env bash
# One window's qtshare run:
#   run_window.sh QTSHARE WINDOW_DIR RUN_DIR THREADS RUNS_LOG [QTSHARE_OPTION...]
#
# The run happens in a scratch copy of WINDOW_DIR beside RUN_DIR, which is
# renamed to RUN_DIR only after qtshare has finished, so RUN_DIR is either
# absent or a complete run: a job killed midway leaves only a scratch folder.
# RUN_DIR/inputs holds the program's version and checksum, the options and
# the checksums of the window's files.  When RUN_DIR already holds a finished
# run of the same inputs (a job whose bookkeeping was lost when the workflow
# was killed, or a Slurm job that finished after it), that run is kept and
# not computed again.
# Every run appends one line "WINDOW computed" or "WINDOW kept" to RUNS_LOG,
# and a window that is computed "WINDOW started" before, so that RUNS_LOG
# shows which windows are running.  qtshare's progress lines (each long
# stage's start, a line every 5 seconds, its end) go to this script's
# standard error, the window's log in the workflow.
set -euo pipefail
qtshare=$1 window_dir=$2 run_dir=$3 threads=$4 runs_log=$5
shift 5
window=$(basename "$run_dir")
# A window on X carries the sexes of its families: qtshare reads it by X
# inheritance (fathers and sons carry one X).
if [ -f "$window_dir/x_sexes.txt" ]; then set -- "$@" --x-chromosome x_sexes.txt; fi

inputs=$(
  "$qtshare" --version
  printf 'program: %s\n' "$(sha256sum <"$qtshare" | cut -d' ' -f1)"
  printf 'options:'
  printf ' %q' "$@"
  printf '\n'
  cd "$window_dir" && sha256sum -- *
)

if [ -f "$run_dir/inputs" ] && [ "$(cat "$run_dir/inputs")" = "$inputs" ]; then
  echo "$window kept" >>"$runs_log"
  exit 0
fi

mkdir -p "$(dirname "$run_dir")"
scratch=$(mktemp -d "$run_dir.part.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
trap 'exit 1' HUP INT TERM
cp -- "$window_dir"/* "$scratch"/
echo "$window started" >>"$runs_log"
status=0
# fd 3: this script's standard error, for the progress lines (opened anew,
# for appending, through /dev/fd/3).
(cd "$scratch" && "$qtshare" --threads "$threads" --progress /dev/fd/3 "$@" </dev/null 3>&2 >stdout.txt 2>stderr.txt) ||
  status=$?
if [ "$status" != 0 ]; then
  echo "qtshare failed in $window (exit status $status):" >&2
  tail -n 5 "$scratch/stderr.txt" "$scratch/stdout.txt" >&2
  exit 1
fi
printf '%s\n' "$inputs" >"$scratch/inputs"

# A stale run of other inputs is moved aside, then the new one takes its name.
if [ -e "$run_dir" ]; then
  stale=$(mktemp -d "$run_dir.stale.XXXXXX")
  mv -T "$run_dir" "$stale/run"
  rm -rf "$stale"
fi
mv -T "$scratch" "$run_dir"
trap - EXIT
# Scratch folders of runs that were killed.
rm -rf "$run_dir".part.*
echo "$window computed" >>"$runs_log"
