#!/usr/bin/env bash
# Starts a one-node Slurm cluster on this machine, as root, without systemd:
# munged (unless one already answers), slurmctld and slurmd, from
# slurm.conf.in filled in for this host.  Waits until the node is idle.
#   .ci/slurm/start.sh [DIR]      DIR: state, logs, pid files [/tmp/qtshare-slurm]
# Then point the Slurm commands at the cluster:  export SLURM_CONF=DIR/slurm.conf
# Stop it with .ci/slurm/stop.sh [DIR].
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
dir=${1:-/tmp/qtshare-slurm}
for tool in munged slurmctld slurmd sinfo; do
  command -v "$tool" >/dev/null || { echo "start.sh: $tool is missing (Debian packages munge, slurm-wlm)" >&2; exit 1; }
done
mkdir -p "$dir/state" "$dir/spool"
dir=$(cd "$dir" && pwd)
sed -e "s|@HOST@|$(hostname -s)|g" -e "s|@CPUS@|$(nproc)|g" -e "s|@DIR@|$dir|g" \
  "$here/slurm.conf.in" >"$dir/slurm.conf"
export SLURM_CONF=$dir/slurm.conf

# munge: a key readable by the munge user only, then the daemon as that user.
if ! munge -n 2>/dev/null | unmunge >/dev/null 2>&1; then
  if [ ! -s /etc/munge/munge.key ]; then
    mkdir -p /etc/munge
    dd if=/dev/urandom of=/etc/munge/munge.key bs=1024 count=1 status=none
  fi
  chown munge:munge /etc/munge/munge.key
  chmod 400 /etc/munge/munge.key
  mkdir -p /run/munge
  chown munge:munge /run/munge
  runuser -u munge -- munged
  for _ in $(seq 50); do munge -n 2>/dev/null | unmunge >/dev/null 2>&1 && break; sleep 0.1; done
  cp /run/munge/munged.pid "$dir/munged.pid"
fi

slurmctld -c
slurmd
for _ in $(seq 60); do
  state=$(sinfo -h -N -o %t 2>/dev/null || true)
  if [ "$state" = idle ]; then
    echo "Slurm is up: node $(hostname -s), $(nproc) CPUs; export SLURM_CONF=$SLURM_CONF"
    exit 0
  fi
  sleep 0.5
done
echo "start.sh: the node did not become idle (state '${state:-none}'); see $dir/slurmctld.log and $dir/slurmd.log" >&2
exit 1
