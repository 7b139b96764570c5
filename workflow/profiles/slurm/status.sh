#!/usr/bin/env bash
# Snakemake's cluster status command: prints running, success or failed for
# the Slurm job id given (sbatch --parsable prints "id" or "id;cluster").
# slurmctld forgets a job some minutes after its end (MinJobAge); such a job
# is reported as success, and snakemake then checks that its outputs exist.
id=${1%%;*}
if ! out=$(scontrol show job -o "$id" 2>&1); then
  case $out in
    *"Invalid job id"*)
      if state=$(sacct -n -X -P -j "$id" -o State 2>/dev/null) && [ -n "$state" ]; then out="JobState=${state%% *}"
      else echo success; exit 0; fi ;;
    *) echo running; exit 0 ;;   # the controller did not answer: ask again later
  esac
fi
state=$(sed -n 's/.*JobState=\([A-Z_]*\).*/\1/p' <<<"$out")
case $state in
  COMPLETED) echo success ;;
  PENDING | RUNNING | CONFIGURING | COMPLETING | SUSPENDED | REQUEUED | RESIZING | SIGNALING | STAGE_OUT) echo running ;;
  *) echo failed ;;
esac
