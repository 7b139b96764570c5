#!/usr/bin/env bash
# The qtshare runs of a batch of windows, one after another:
#   run_window.sh QTSHARE IMPORT_DIR RUNS_DIR LOGS_DIR THREADS RUNS_LOG FIRST LAST [--window-core] [QTSHARE_OPTION...]
# runs windows FIRST..LAST (their numbers in IMPORT_DIR/manifest.tsv) with
# THREADS threads each; with --window-core each window is tested over its
# core alone (qtshare --core-markers A-B, A and B the core's first and last
# marker within the window, from the manifest's first, core_first and
# core_last), the flanks giving the estimation and phase their context.  The
# run of window wNNN goes to RUNS_DIR/wNNN, and
# qtshare's progress lines (each long stage's start, a line every 5 seconds,
# its end) to LOGS_DIR/wNNN.log.
#
# Each run happens in a scratch copy of the window's folder beside its run
# folder, which is renamed to RUNS_DIR/wNNN only after qtshare has finished,
# so a run folder is either absent or a complete run: a job killed midway
# leaves only a scratch folder, and the batch run again computes only the
# windows that have no finished run.  RUNS_DIR/wNNN/inputs holds the
# program's version and checksum, the options and the checksums of the
# window's files.  When RUNS_DIR/wNNN already holds a finished run of the
# same inputs (an earlier batch cut short, a job whose bookkeeping was lost
# when the workflow was killed, or a Slurm job that finished after it), that
# run is kept and not computed again.
# Every window appends one line "wNNN computed" or "wNNN kept" to RUNS_LOG,
# and one that is computed "wNNN started" before, so that RUNS_LOG shows
# which windows are running; and its run's inputs to standard output (the
# batch's mark of the workflow).
# A window whose run fails is reported on standard error and the batch goes
# on with the others; it then exits with status 1.  A manifest that cannot
# be read, or that gives no cores for --window-core, fails the batch before
# any window runs.
set -euo pipefail
qtshare=$1 import_dir=$2 runs_dir=$3 logs_dir=$4 threads=$5 runs_log=$6 first=$7 last=$8
shift 8
window_core=0
if [ "${1:-}" = --window-core ]; then
  window_core=1
  shift
fi

# SHA-256 by openssl where it is installed: four times as fast as
# sha256sum, the same checksums (a window's files: about 1 MB a window, 2 GB
# a genome), printed as "HASH *NAME" instead of "HASH  NAME".  openssl is
# taken when it gives the program's checksum so.
openssl=
if command -v openssl >/dev/null && hash=$(openssl dgst -sha256 -r <"$qtshare" 2>/dev/null) &&
  [[ $hash =~ ^[0-9a-f]{64}\ \*stdin$ ]]; then
  openssl=openssl hash=${hash:0:64}
else
  hash=$(sha256sum <"$qtshare" | cut -d' ' -f1)
fi
program=$(
  "$qtshare" --version
  printf 'program: %s\n' "$hash"
)
[ -d "$runs_dir" ] && [ -d "$logs_dir" ] || mkdir -p "$runs_dir" "$logs_dir"
# The runs happen in other folders (qtshare starts in its scratch folder).
unset CDPATH
logs_dir=$(cd "$logs_dir" && pwd) runs_dir=$(cd "$runs_dir" && pwd)
here=$PWD
scratch=
trap '[ -z "$scratch" ] || rm -rf "$scratch"' EXIT
trap 'exit 1' HUP INT TERM

# The batch's windows, each with its core (A-B for --core-markers, or - for none).
windows=() cores=()
while read -r window core; do
  windows+=("$window")
  cores+=("$core")
done < <(awk -F'\t' -v first="$first" -v last="$last" -v window_core="$window_core" '
  NR == 1 {
    for (c = 1; c <= NF; c++) column[$c] = c
    if (window_core && !("core_first" in column && "core_last" in column && "first" in column)) {
      print "run_window.sh: " FILENAME " gives no cores (columns first, core_first, core_last) for --window-core" >"/dev/stderr"
      exit 2
    }
    next }
  NR - 1 >= first && NR - 1 <= last {
    core = "-"
    if (window_core) core = ($column["core_first"] - $column["first"] + 1) "-" ($column["core_last"] - $column["first"] + 1)
    print $column["folder"] "\t" core }' "$import_dir/manifest.tsv")
# A manifest that awk could not read, or without the cores that
# --window-core needs, fails the batch: it has run none of its windows.
wait "$!"

# The checksums of each window's files as sha256sum prints them in the
# window's folder (sha256sum -- *), in sums[K] for window K, from one sha256sum over
# the whole batch: a sha256sum a window cost more than its checksums.  A
# window whose name sha256sum would escape, or whose folder has no files,
# and every window if that sha256sum fails, is left out: its checksums are
# taken in its folder when it runs.
sums=() paths=() counts=()
for window in "${windows[@]}"; do
  count=0
  if [[ $window != *[\\$'\n\r']* ]] && cd -- "$import_dir/$window" >/dev/null 2>&1; then
    for name in *; do
      [ -e "$name" ] || [ -L "$name" ] || continue
      paths+=("$window/$name")
      count=$((count + 1))
    done
    cd -- "$here"
  fi
  counts+=("$count")
done
# openssl writes names as they are: a name with \ or a line end, which
# sha256sum escapes, takes the batch to sha256sum.
plain=$openssl
for path in "${paths[@]}"; do
  if [[ $path == *[\\$'\n\r']* ]]; then plain=; break; fi
done
if [ "${#paths[@]}" != 0 ] && if [ -n "$plain" ]; then
  listed=$(cd -- "$import_dir" && openssl dgst -sha256 -r -- "${paths[@]}" 2>/dev/null)
else
  listed=$(cd -- "$import_dir" && sha256sum -- "${paths[@]}" 2>/dev/null)
fi; then
  lines=()
  while IFS= read -r line; do
    # openssl's "HASH *NAME" as sha256sum's "HASH  NAME"
    if [ -n "$plain" ]; then
      if [ "${line:64:2}" = " *" ]; then line=${line:0:64}"  "${line:66}; else line=; fi
    fi
    lines+=("$line")
  done <<<"$listed"
  at=0 ok=1
  for k in "${!windows[@]}"; do
    window=${windows[k]} count=${counts[k]} text= ok=1
    [ "$count" != 0 ] || continue
    for ((n = 0; n < count; n++, at++)); do
      line=${lines[at]:-}
      # "HASH  WINDOW/NAME", or "\HASH  WINDOW/NAME" for a name with \ or a line end
      # in it: the line of NAME in the window's folder without WINDOW/.
      hash=${line%%"  "*}
      if [ "${line:${#hash}:$((${#window} + 3))}" != "  $window/" ]; then ok=0; break; fi
      text+=${text:+$'\n'}$hash"  "${line:$((${#hash} + ${#window} + 3))}
    done
    [ "$ok" = 1 ] || break
    sums[k]=$text
  done
  [ "${#lines[@]}" = "${#paths[@]}" ] && [ "$ok" = 1 ] || sums=()
fi

# run K [QTSHARE_OPTION...]: the run of the batch's window K, kept or
# computed; false when qtshare failed.
run() {
  local window=${windows[$1]} core=${cores[$1]} window_dir=$import_dir/${windows[$1]} run_dir=$runs_dir/${windows[$1]}
  local inputs options recorded= status=0 stale part k=$1
  shift
  if [ "$core" != - ]; then set -- "$@" --core-markers "$core"; fi
  # A window on X carries the sexes of its families: qtshare reads it by X
  # inheritance (fathers and sons carry one X).
  if [ -f "$window_dir/x_sexes.txt" ]; then set -- "$@" --x-chromosome x_sexes.txt; fi
  printf -v options ' %q' "$@"
  if [ -n "${sums[k]+set}" ]; then
    inputs=$program$'\n'options:$options$'\n'${sums[k]}
  else
    inputs=$program$'\n'$(
      printf 'options:%s\n' "$options"
      cd "$window_dir" && sha256sum -- *
    )
  fi
  # The record as $(cat) would give it, without starting cat: the whole
  # file (a NUL byte in it is no record) less its trailing line ends.
  if [ -f "$run_dir/inputs" ] && ! IFS= read -r -d '' recorded <"$run_dir/inputs"; then
    recorded=${recorded%"${recorded##*[!$'\n']}"}
    if [ "$recorded" = "$inputs" ]; then
      echo "$window kept" >>"$runs_log"
      printf '%s\n' "$inputs"
      return 0
    fi
  fi
  # The scratch folder holds hard links to the window's files (the import's
  # files are never written again: a new import writes new files, and a
  # changed one computes the window again), made with the folder by one cp
  # under mktemp's mode 700, its name from 64 random bits ($SRANDOM, bash
  # 5.1).  Where links cannot be made (another filesystem), where the name
  # is taken, or without $SRANDOM: a copy in a mktemp folder.
  scratch=
  if [ "$link" = 1 ] && [ -n "${SRANDOM:-}" ]; then
    printf -v scratch '%s.part.%08x%08x' "$run_dir" "$SRANDOM" "$SRANDOM"
    if [ -e "$scratch" ] || [ -L "$scratch" ]; then
      scratch=
    else
      umask 077
      if cp -rlLT --no-preserve=mode -- "$window_dir" "$scratch" 2>/dev/null; then
        umask "$mask"
      else
        umask "$mask"
        link=0
        rm -rf -- "$scratch"
        scratch=
      fi
    fi
  fi
  if [ -z "$scratch" ]; then
    scratch=$(mktemp -d "$run_dir.part.XXXXXX")
    cp -- "$window_dir"/* "$scratch"/
  fi
  echo "$window started" >>"$runs_log"
  # fd 3: the window's log, for the progress lines (opened anew, for
  # appending, through /dev/fd/3).  qtshare starts itself again to make idle
  # threads sleep (OMP_WAIT_POLICY=passive) unless the variable is set: set
  # here, unless the caller chose, that second start is saved (6 ms a window).
  # qtshare starts from this shell in its scratch folder (no subshell between).
  : >"$logs_dir/$window.log"
  if cd -- "$scratch"; then
    OMP_WAIT_POLICY=${OMP_WAIT_POLICY:-passive} "$qtshare" --threads "$threads" --progress /dev/fd/3 \
      "$@" </dev/null 3>>"$logs_dir/$window.log" >stdout.txt 2>stderr.txt || status=$?
    cd -- "$here"
  else
    status=1
  fi
  if [ "$status" != 0 ]; then
    echo "qtshare failed in $window (exit status $status):" >&2
    tail -n 5 "$scratch/stderr.txt" "$scratch/stdout.txt" >&2
    rm -rf "$scratch"
    scratch=
    return 1
  fi
  printf '%s\n' "$inputs" >"$scratch/inputs"
  # A stale run of other inputs is moved aside, then the new one takes its name.
  if [ -e "$run_dir" ]; then
    stale=$(mktemp -d "$run_dir.stale.XXXXXX")
    mv -T "$run_dir" "$stale/run"
    rm -rf "$stale"
  fi
  mv -T "$scratch" "$run_dir"
  scratch=
  # Scratch folders of runs that were killed (rm only when there are any).
  for part in "$run_dir".part.*; do
    if [ -e "$part" ] || [ -L "$part" ]; then
      rm -rf "$run_dir".part.*
      break
    fi
  done
  echo "$window computed" >>"$runs_log"
  printf '%s\n' "$inputs"
}

mask=$(umask) link=1
failed=0
for k in "${!windows[@]}"; do
  run "$k" "$@" || failed=1
done
exit "$failed"
