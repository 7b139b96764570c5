# Sourced by the tests of run_window.sh, in their scratch folder: the count
# of checks (pass, fail MESSAGE, then finish_checks as the script's last
# command) and ./qtshare, a stand-in that reports its version and writes a
# result.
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
