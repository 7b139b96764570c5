#!/usr/bin/env bash
# The converter on a hand-made folder (fixture/): values spread over lines and
# labels with digits in the parameters file, a family number that comes back as
# a new family, member lines past the count that must be ignored, missing and
# half-missing genotypes, blanks around fields and a carriage return. Expected
# files worked by hand. Then the refusals.
# Usage: to_plink_test.sh TO-PLINK.SH (bench/plink/to-plink.sh)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
to_plink=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
check() {  # description, then a command that must succeed
  local what=$1
  shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failures=$((failures + 1)); fi
}

"$to_plink" "$here/fixture" "$work/out" 2>"$work/stderr"
check ".ped as worked by hand" diff "$here/fixture/expected.ped" "$work/out.ped"
check ".map as worked by hand" diff "$here/fixture/expected.map" "$work/out.map"
check "summary line" grep -qx \
  "to-plink: 3 families, 10 members, 4 offspring, 3 markers; 3 genotypes missing, 2 of them half-missing in the data file" \
  "$work/stderr"

# Refusals: each altered copy of the fixture must stop with a message naming the fault.
refuses() {  # sed script on the parameters, sed script on ped.txt, expected part of the message
  local dir=$work/$RANDOM
  mkdir "$dir"
  sed "$1" "$here/fixture/parameters" >"$dir/parameters"
  sed "$2" "$here/fixture/ped.txt" >"$dir/ped.txt"
  if "$to_plink" "$dir" "$dir/out" 2>"$dir/stderr"; then return 1; fi
  grep -q -- "$3" "$dir/stderr"
}
check "refuses a marker with three alleles" refuses "14s/2 2/2 3/" "" "marker 2 has 3 alleles"
check "refuses a family of two lines" refuses "" "4d" "family 1 (number 7) has 2 lines"
check "refuses a short member line" refuses "" "3s/ 1\$//" "line 3 of ped.txt has 10 fields, not 11"
check "refuses a data file shorter than its count" refuses "19s/10/12/" "" "ends after 11 of 12 member lines"
check "refuses an allele code out of range" refuses "" "7s/1 1 -1\$/1 1 2/" "allele 2 is not 0, 1 or -1 (line 7 of ped.txt)"
check "refuses a missing data file" refuses "5s/ped.txt/none.txt/" "" "cannot read"

echo "$((9 - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
