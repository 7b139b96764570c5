#!/usr/bin/env bash
# Stops the daemons that start.sh started, by the process ids in their pid
# files (munged only if start.sh started it), and waits until they are gone.
#   .ci/slurm/stop.sh [DIR]      DIR as given to start.sh [/tmp/qtshare-slurm]
set -uo pipefail
dir=${1:-/tmp/qtshare-slurm}
for daemon in slurmd slurmctld munged; do
  file=$dir/$daemon.pid
  [ -s "$file" ] || continue
  pid=$(cat "$file")
  if kill "$pid" 2>/dev/null; then
    for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  fi
  rm -f "$file"
done
