# Shared by the import shell tests: bash TEST.sh QTSHARE_IMPORT QTSHARE
# Each test works in a scratch folder that is removed at the end.
set -u
import_bin=$(readlink -f "${1:?usage: $0 QTSHARE_IMPORT [QTSHARE]}")
qtshare_bin=${2:+$(readlink -f "$2")}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failures=0
checks=0

# Exit status 77 tells CTest that the test was skipped.
need_tool() {
  if ! command -v "$1" >/dev/null 2>&1; then
    echo "SKIP: $1 is not installed (Debian package $2)"
    exit 77
  fi
}

# The first line of every markers.tsv.
coding_rule="allele codes: 0 = the allele most frequent among the founders (people whose father and mother are both 0), then by falling count, ties by allele name (byte order); the same codes from .bed, .ped and VCF/BCF input"

# VCF input needs htslib; CTest says whether qtshare-import has it.
need_htslib() {
  if [ "${QTSHARE_IMPORT_HTSLIB:-1}" = 0 ]; then
    echo "SKIP: qtshare-import was built without htslib (Debian package libhts-dev)"
    exit 77
  fi
}

# --covar needs Eigen.
need_eigen() {
  if [ "${QTSHARE_IMPORT_EIGEN:-1}" = 0 ]; then
    echo "SKIP: qtshare-import was built without Eigen (Debian package libeigen3-dev)"
    exit 77
  fi
}

# write_record DIR [TEST ADAPTIVE DONE]: the record that qtshare leaves beside its
# results (.qtshare.record), made here for a result written by hand: the
# checksums of the parameters, the pedigree, the result and any qtshare.log
# and marker_stats.tsv,
# by sha256sum; one-sided over the parameters' permutations unless told.
write_record() {
  local dir=$1 ped out permu
  read -r ped out < <(sed -n 5p "$dir/parameters")
  permu=$(sed -n 15p "$dir/parameters")
  { printf 'version\t0.1.0\n'
    printf 'parameters_sha256\t%s\n' "$(sha256sum <"$dir/parameters" | cut -d' ' -f1)"
    printf 'pedigree_file\t%s\npedigree_sha256\t%s\n' "$ped" "$(sha256sum <"$dir/$ped" | cut -d' ' -f1)"
    printf 'output\t%s\ntest\t%s\nadaptive\t%s\npermutations\t%s\npermu\t%s\n' "$out" "${2:-one-sided}" \
      "${3:-0}" "${4:-$permu}" "$permu"
    (cd "$dir" && sha256sum -- "$out" && for f in qtshare.log marker_stats.tsv; do
      if [ -e $f ]; then sha256sum $f; fi
    done) | sed 's/^/file\t/'
  } >"$dir/.qtshare.record"
}

pass() { checks=$((checks + 1)); }
fail() {
  checks=$((checks + 1))
  failures=$((failures + 1))
  echo "FAIL: $*"
}

# same_file WHAT EXPECTED ACTUAL
same_file() {
  if cmp -s "$2" "$3"; then pass; else fail "$1"; diff "$2" "$3" | head -20; fi
}

# runs COMMAND..., keeping its exit status in $status, its standard output in stdout.txt
# and its standard error in err
run() {
  "$@" >stdout.txt 2>err
  status=$?
}

finish() {
  echo "$((checks - failures)) passed, $failures failed"
  [ "$failures" = 0 ]
  exit $?
}
