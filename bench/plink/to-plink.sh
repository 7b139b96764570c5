#!/usr/bin/env bash
# Converts a qtshare analysis folder (parameters and pedigree data file) to
# PLINK text files PREFIX.ped and PREFIX.map. See to-plink.awk for the coding.
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "usage: $0 ANALYSIS_FOLDER OUTPUT_PREFIX" >&2
  exit 2
fi
exec awk -v dir="$1" -v out="$2" -f "$(dirname "$0")/to-plink.awk"
