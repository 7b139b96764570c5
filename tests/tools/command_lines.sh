#!/usr/bin/env bash
# The command line of all four programs, one row each: --help prints the
# common layout (a usage line, the options with their help from column 31,
# defaults in brackets, --help and --version last), --version prints the
# version, and a bad command line is refused with the program's name, the
# usage on standard error and exit status 2.
# Usage: command_lines.sh VERSION-FILE QTSHARE QTSHARE-IMPORT QTSHARE-PLOT QTSHARE-SIMULATE
# An empty path is a program that was not built (qtshare-import needs
# Debian's libhts-dev); its row is skipped and the test reports a skip (77).
set -u
version=$(head -n 1 "$1")
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

failures=0 skipped=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# program            path  an option with a value  a default its --help shows
rows=(
  "qtshare           $1    -                       -"
  "qtshare-import    $2    --out                   --permu N .*\\[10000\\]"
  "qtshare-plot      $3    --keep                  -o, --output FILE .*\\[RUN_FOLDER/pvalues.svg"
  "qtshare-simulate  $4    --families              --families N .*\\[100\\]"
)
[ -n "$2" ] || rows[1]="qtshare-import - - -"

for row in "${rows[@]}"; do
  read -r name bin valued default <<<"$row"
  if [ "$bin" = - ]; then
    echo "SKIPPED $name: not built (Debian package libhts-dev)"
    skipped=1
    continue
  fi
  "$bin" --help >out 2>err; status=$?
  [ "$status" = 0 ] && [ ! -s err ] || fail "$name --help: status $status, stderr $(head -c 200 err)"
  head -n 1 out | grep -q "^Usage: $name " || fail "$name --help: first line $(head -n 1 out)"
  grep -q '^Options (defaults in brackets):$' out || fail "$name --help: no options heading"
  # Every line of the options list: "  [-x, ]--name[ ARG]", help from column 31.
  sed -n '/^Options (defaults in brackets):$/,$p' out | tail -n +2 >options
  layout_ok=1
  while IFS= read -r line; do
    if [[ $line =~ ^(  (-[a-zA-Z], )?--[a-z-]+( [^ ]+)?)(.*)$ ]]; then
      left=${#BASH_REMATCH[1]} rest=${BASH_REMATCH[4]}
      if [ "$left" -le 28 ]; then pattern="^ {$((30 - left))}[^ ]"; else pattern="^ [^ ]"; fi
      [[ $rest =~ $pattern ]] || layout_ok=0
    else
      [[ $line =~ ^\ {30}[^\ ] ]] || layout_ok=0
    fi
    [ "$layout_ok" = 1 ] || { fail "$name --help: out of layout: $line"; break; }
  done <options
  tail -n 2 options | head -n 1 | grep -q '^  -h, --help  ' || fail "$name --help: --help is not second to last"
  tail -n 1 options | grep -q '^  --version  ' || fail "$name --help: --version is not last"
  if [ "$default" != - ]; then
    grep -q -- "^  $default" options || fail "$name --help: no default shown for ${default%% *}"
  fi

  "$bin" --version >out 2>err
  [ "$(cat out)" = "$name $version" ] || fail "$name --version: $(cat out)"
  # Help that never reached standard output is no success.
  if [ -c /dev/full ]; then
    for args in --help --version; do
      "$bin" $args >/dev/full 2>err; status=$?
      [ "$status" = 1 ] && grep -qx "$name: standard output could not be written.*" err ||
        fail "$name $args >/dev/full: status $status, stderr $(head -c 200 err)"
    done
  fi

  # Refusals: each gives one message line naming the program, then the usage.
  refusals=("--no-such-option|unknown option --no-such-option"
            "--help=yes|--help takes no value"
            "--version --version|--version given twice")
  [ "$valued" != - ] && refusals+=("$valued|$valued needs a value (")
  for refusal in "${refusals[@]}"; do
    args=${refusal%%|*} message=${refusal#*|}
    # shellcheck disable=SC2086
    "$bin" $args >out 2>err; status=$?
    [ "$status" = 2 ] && [ ! -s out ] || fail "$name $args: status $status"
    head -n 1 err | grep -qF "$name: $message" || fail "$name $args: message $(head -n 1 err)"
    sed -n 2p err | grep -q "^Usage: $name " || fail "$name $args: no usage after the message"
  done
done
[ ! -e parameters ] || fail "a program wrote into the working directory"
echo "command lines: $failures failed"
[ "$failures" = 0 ] || exit 1
[ "$skipped" = 0 ] || exit 77
