# Sourced by the tests of run_window.sh, in their scratch folder: the count
# of checks (pass, fail MESSAGE, then finish_checks as the script's last
# command) and ./qtshare, a stand-in that reports its version and writes a
# result, and the import folder's manifest (below).
checks=0 failures=0
pass() { checks=$((checks + 1)); }
fail() {
  checks=$((checks + 1))
  failures=$((failures + 1))
  echo "FAIL: $*"
}
finish_checks() {
  echo "$((checks - failures)) passed, $failures failed"
  [ "$failures" = 0 ]
}

cat >qtshare <<'STAND_IN'
#!/usr/bin/env bash
if [ "$1" = --version ]; then echo "stand-in 1.0"; exit 0; fi
echo "ran with $*" >result.txt
STAND_IN
chmod +x qtshare

# import/manifest.tsv with its header; then add_window K FOLDER lists window
# K + 1 (markers 3K + 1 to 3K + 5, its core the middle three) in
# import/FOLDER, made empty.
mkdir -p import
printf 'window\tfolder\tchrom\tfirst\tlast\tcore_first\tcore_last\tfirst_id\tlast_id\n' >import/manifest.tsv
add_window() {
  local k=$1 w=$2
  printf '%d\t%s\t1\t%d\t%d\t%d\t%d\ta\tb\n' $((k + 1)) "$w" $((k * 3 + 1)) $((k * 3 + 5)) $((k * 3 + 2)) $((k * 3 + 4)) \
    >>import/manifest.tsv
  mkdir -p "import/$w"
}
