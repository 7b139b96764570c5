#!/usr/bin/env bash
# Includes run one way down the run's road: a file in src/ includes only its
# own folder and the folders below it in the order
#   driver, estimation, phase, association, haplotype, support.
#
#   include_order.sh SOURCE_DIR
set -euo pipefail
src=$1/src
rank() {
  case $1 in
    driver) echo 5 ;; estimation) echo 4 ;; phase) echo 3 ;; association) echo 2 ;;
    haplotype) echo 1 ;; support) echo 0 ;; *) echo -1 ;;
  esac
}
bad=0
for file in "$src"/*/*; do
  room=$(basename "$(dirname "$file")")
  own=$(rank "$room")
  while IFS= read -r line; do
    target=${line#*\"}
    target=${target%%/*}
    their=$(rank "$target")
    if [ "$their" -gt "$own" ]; then
      echo "FAIL: ${file#"$1"/} includes $target/ from $room/: ${line}" >&2
      bad=1
    fi
  done < <(grep -E '^#include "[a-z_]+/' "$file" || true)
done
[ "$bad" = 0 ] && echo "every include runs down the road"
exit "$bad"
