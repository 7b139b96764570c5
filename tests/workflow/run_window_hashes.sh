#!/usr/bin/env bash
# The checksums and scratch folders of run_window.sh, however they are made:
# by openssl or by sha256sum (no openssl, or one that does not print
# "HASH *NAME"), in a scratch folder of hard links to the window's files or
# in a copy (where cp cannot link: the runs on another filesystem than the
# import; or a bash without $SRANDOM).  Every way gives the record that
# sha256sum writes in the window's folder, a run folder with the window's
# files, qtshare's outputs and the record (mode 700, as mktemp makes it),
# and keeps the runs in a second batch.
#   run_window_hashes.sh SOURCE_DIR
# Needs openssl (Debian package openssl); without it, skipped (status 77).
set -u
source_dir=$(readlink -f "${1:?usage: $0 SOURCE_DIR}")
script=$source_dir/workflow/scripts/run_window.sh
if ! command -v openssl >/dev/null; then
  echo "skipped: openssl not found (Debian package openssl)"
  exit 77
fi
work=$(mktemp -d)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
cd "$work" || exit 1
# Check counting and the stand-in qtshare.
source "$source_dir/tests/workflow/batch_checks.sh"

# Stand-ins put first on PATH: an openssl that fails, one that prints
# another layout, and a cp that cannot link (it leaves the folder it made,
# as cp does when a link fails midway).
mkdir -p bin/failing bin/layout bin/nolink
printf '#!/bin/sh\nexit 1\n' >bin/failing/openssl
cat >bin/layout/openssl <<'EOF'
#!/bin/sh
shift 2
[ "$1" = -r ] && shift
[ "$1" = -- ] && shift
if [ $# = 0 ]; then printf 'SHA2-256(stdin)= %s\n' "$(sha256sum | cut -d' ' -f1)"; exit; fi
for f; do printf 'SHA2-256(%s)= %s\n' "$f" "$(sha256sum <"$f" | cut -d' ' -f1)"; done
EOF
cat >bin/nolink/cp <<'EOF'
#!/bin/sh
case "$1" in
  -rlLT) mkdir -p "$5"; echo "cp: cannot create hard link: Invalid cross-device link" >&2; exit 1 ;;
esac
exec /bin/cp "$@"
EOF
chmod +x bin/*/*

# Windows of plain names (none that sha256sum escapes): a space, a star,
# an empty file, a window on X; one folder read-only.
folders=(w1 w2 w3)
for k in "${!folders[@]}"; do
  w=${folders[k]}
  add_window "$k" "$w"
  printf 'parameters of %s\n' "$w" >"import/$w/parameters"
  printf '1 1 0 0 1 0 1\n2 1 0 0 2 %d 1\n' "$k" >"import/$w/pedigree.dat"
done
printf 'a space\n' >'import/w1/with space'
printf 'a star\n' >'import/w2/star*'
: >import/w2/empty
printf '1 1\n' >import/w3/x_sexes.txt
# A window folder that may not be written (an import kept read-only): its
# scratch folder is still mode 700.
chmod 555 import/w2

# expected K: the record of window K (0-based), with sha256sum in its folder.
expected() {
  local w=${folders[$1]}
  "$work/qtshare" --version
  printf 'program: %s\n' "$(sha256sum <"$work/qtshare" | cut -d' ' -f1)"
  printf 'options:'
  printf ' %q' --allele-test --core-markers 2-4
  [ "$w" = w3 ] && printf ' %q' --x-chromosome x_sexes.txt
  printf '\n'
  (cd "import/$w" && sha256sum -- *)
}

while IFS='|' read -r way path random linked; do
  runs=runs-$way
  # random=no: a bash without $SRANDOM (before 5.1), as unset makes it.
  PATH=$path bash -c 'if [ "$1" = no ]; then unset SRANDOM; fi; shift; . "$@"' bash "$random" "$script" \
    "$work/qtshare" import "$runs" logs 1 "runs-$way.log" 1 3 --window-core --allele-test \
    >"$way.out" 2>"$way.err" && pass || fail "$way: status $?: $(cat "$way.err")"
  for k in "${!folders[@]}"; do
    w=${folders[k]}
    expected "$k" >expected.inputs
    cmp -s expected.inputs "$runs/$w/inputs" && pass || { fail "$way: $w's record"; diff expected.inputs "$runs/$w/inputs"; }
    [ "$(cd "$runs/$w" && ls | sort)" = "$( (cd "import/$w" && ls; printf "%s\n" inputs result.txt stderr.txt stdout.txt) | sort)" ] && pass ||
      fail "$way: $w's run holds $(cd "$runs/$w" && ls | tr '\n' ' ')"
    for file in "import/$w"/*; do
      run=$runs/$w/${file##*/}
      cmp -s "$file" "$run" || fail "$way: $run differs from $file"
      if [ "$(stat -c %d:%i "$file")" = "$(stat -c %d:%i "$run")" ]; then got=yes; else got=no; fi
      [ "$got" = "$linked" ] || fail "$way: $run linked to the import: $got, expected $linked"
    done
    [ "$(stat -c %a "$runs/$w")" = 700 ] && pass || fail "$way: $runs/$w has mode $(stat -c %a "$runs/$w")"
  done
  [ -z "$(find "$runs" -name '*.part.*')" ] && pass || fail "$way: scratch folders left: $(find "$runs" -name '*.part.*')"
  # A second batch, with sha256sum alone, keeps every run.
  : >"runs-$way.log"
  PATH=$work/bin/failing:$PATH bash "$script" "$work/qtshare" import "$runs" logs 1 "runs-$way.log" 1 3 --window-core \
    --allele-test >"$way.again" 2>&1
  [ "$(grep -c kept "runs-$way.log")" = 3 ] && cmp -s "$way.out" "$way.again" && pass ||
    fail "$way: a second batch: $(cat "runs-$way.log" "$way.again")"
done <<ROWS
openssl|$PATH|yes|yes
failing|$work/bin/failing:$PATH|yes|yes
layout|$work/bin/layout:$PATH|yes|yes
nolink|$work/bin/nolink:$PATH|yes|no
nosrandom|$PATH|no|no
ROWS

finish_checks
