#!/usr/bin/env bash
# qtshare-simulate as a user meets it: the same seed writes the same bytes,
# mistakes on the command line get a short usage and status 2.
# Usage: simulate_test.sh QTSHARE-SIMULATE VERSION-FILE
set -u
sim=$1
version_file=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
check() {  # check DESCRIPTION COMMAND...
  local what=$1
  shift
  if "$@"; then echo "ok   $what"; else echo "FAIL $what"; failures=$((failures + 1)); fi
}

args=(--families 25 --offspring-max 3 --markers 12 --multiallelic 0.3 --missing 0.05 --merge --seed 42)
"$sim" "${args[@]}" --out "$work/a" >/dev/null
"$sim" "${args[@]}" --out "$work/b" >/dev/null
"$sim" "${args[@]/42/43}" --out "$work/c" >/dev/null
check "same seed, byte-identical folder" diff -r "$work/a" "$work/b"
check "folder holds parameters, pedigree and settings" \
  test "$(cd "$work/a" && ls | tr '\n' ' ')" = "parameters pedigree.dat simulation.txt "
check "other seed, other pedigree" bash -c "! cmp -s '$work/a/pedigree.dat' '$work/c/pedigree.dat'"

# 3 families of 2 offspring over 4 markers: 12 member lines after the header.
"$sim" --families 3 --offspring 2 --markers 4 --permutations 50 --out "$work/d" >"$work/d.out"
check "nindiv counts the member lines" test "$(sed -n 17p "$work/d/parameters")" = 12
check "pedigree has header and 12 members" test "$(wc -l <"$work/d/pedigree.dat")" = 13
check "markers and permutations reach the parameters" \
  test "$(sed -n 9p "$work/d/parameters") $(sed -n 15p "$work/d/parameters")" = "4 50"
check "every member line has 5 + 2*4 fields" \
  test "$(tail -n +2 "$work/d/pedigree.dat" | awk '{print NF}' | sort -u)" = 13
check "summary line names the folder" grep -q "wrote $work/d: 3 families, 12 individuals, 4 markers" "$work/d.out"

# Presets give the benchmark sizes; other options change them wherever they stand.
"$sim" --out "$work/m" --preset M --seed 5 >/dev/null
check "preset M: 300 trios x 60 markers" \
  test "$(sed -n 9p "$work/m/parameters") $(sed -n 17p "$work/m/parameters")" = "60 900"
"$sim" --markers 7 --preset X --families 10 --out "$work/x" >/dev/null
check "an option before the preset still changes it" test "$(sed -n 9p "$work/x/parameters")" = 7
check "an option after the preset changes it" \
  test "$(sed -n 16p "$work/x/parameters")" = "Number of individuals in the pedigree file (10 families):"
check "preset X: families of 1 to 3 offspring" \
  test "$(tail -n +2 "$work/x/pedigree.dat" | awk '{n[$1]++} END {for (f in n) print n[f] - 2}' | sort -u | tr '\n' ' ')" = "1 2 3 "

status_of() {  # status_of STDOUT-FILE STDERR-FILE ARGS...: prints the exit status
  local out=$1 err=$2
  shift 2
  "$sim" "$@" >"$out" 2>"$err"
  echo $?
}
for bad in "--frobnicate 1 --out $work/e" "--families x --out $work/e" "--families 10" \
           "--missing 2 --out $work/e" "--missing-mode sometimes --out $work/e" "--families" \
           "--preset XL --out $work/e"; do
  # shellcheck disable=SC2086
  check "'$bad' exits 2 with a usage on stderr" \
    test "$(status_of "$work/out" "$work/err" $bad)" = 2 -a ! -s "$work/out"
  check "'$bad' explains itself" grep -q '^Usage: qtshare-simulate' "$work/err"
done
check "unknown option is named" bash -c "'$sim' --frobnicate 2>&1 | grep -q 'unknown option --frobnicate'"
check "nothing written after a refusal" test ! -e "$work/e"
for taken in qtshare.log pvalues.svg .; do
  status_of "$work/out" "$work/err" --result "$taken" --out "$work/e" >/dev/null
  check "a result file named $taken is refused" grep -qx "qtshare-simulate: the result file name must not be named $taken" "$work/err"
done
status_of "$work/out" "$work/err" --families 2147483647 --out "$work/e" >/dev/null
check "a value out of range is named as given" \
  grep -qx 'qtshare-simulate: the number of families must be between 1 and 10000000, not 2147483647' "$work/err"

"$sim" --help >"$work/help"
for option in out preset families offspring-min offspring-max markers spacing multiallelic max-alleles pool \
              recombination missing missing-mode errors effect effect-marker effect-allele seed \
              permutations block merge alpha; do
  check "--help documents --$option" grep -q -- "^  --$option " "$work/help"
done
check "--help warns that errors stop qtshare" grep -q "typing error" "$work/help"
check "--version prints the VERSION file" test "$("$sim" --version)" = "qtshare-simulate $(head -n 1 "$version_file")"

# Sizes no machine holds: refused before anything is allocated or written,
# naming the memory they would need.
status=$(status_of "$work/out" "$work/err" --families 10000000 --offspring 97 --markers 1000000 --out "$work/huge")
check "absurd sizes are refused with status 2" test "$status" = 2
check "the refusal names the memory needed" \
  grep -q '^qtshare-simulate: these sizes need about [0-9.]* [GM]B of memory, more than the ' "$work/err"
check "nothing written for absurd sizes" test ! -e "$work/huge"

# A folder with an earlier run's results: refused unless --force, which
# removes them (here the result file, the merged table and the picture).
"$sim" --families 5 --markers 4 --out "$work/old" >/dev/null
touch "$work/old/result.txt" "$work/old/mergerare.txt" "$work/old/pvalues.svg" "$work/old/notes.txt"
cp "$work/old/pedigree.dat" "$work/old.ped"
status=$(status_of "$work/out" "$work/err" --families 6 --markers 4 --out "$work/old")
check "a folder with earlier results is refused with status 1" test "$status" = 1
check "the refusal names the earlier results and --force" test "$(cat "$work/err")" = \
  "qtshare-simulate: $work/old: the folder holds the outputs of an earlier run ($work/old/result.txt and 2 more): give --force to replace them, or choose another --out"
check "the refused folder is untouched" cmp -s "$work/old/pedigree.dat" "$work/old.ped"
# A study without results (parameters and pedigree) is refused too.
rm "$work/old/result.txt" "$work/old/mergerare.txt" "$work/old/pvalues.svg"
status=$(status_of "$work/out" "$work/err" --families 6 --markers 4 --out "$work/old")
check "a folder with a study is refused" test "$status:$(cat "$work/err")" = \
  "1:qtshare-simulate: $work/old: the folder holds a study ($work/old/parameters): give --force to replace it, or choose another --out"
check "the refused study is untouched" cmp -s "$work/old/pedigree.dat" "$work/old.ped"
touch "$work/old/result.txt" "$work/old/mergerare.txt" "$work/old/pvalues.svg"
# The result file the earlier parameters name counts too, whatever the new one is called.
"$sim" --families 5 --markers 4 --result first.txt --out "$work/named" >/dev/null
touch "$work/named/first.txt"
status=$(status_of "$work/out" "$work/err" --families 5 --markers 4 --out "$work/named")
check "the earlier parameters' result file is found" grep -q "($work/named/first.txt)" "$work/err"
status=$(status_of "$work/out" "$work/err" --families 6 --markers 4 --out "$work/old" --force)
check "--force writes the folder" test "$status" = 0
check "--force removes the earlier results and keeps other files" \
  test "$(cd "$work/old" && ls | tr '\n' ' ')" = "notes.txt parameters pedigree.dat simulation.txt "

# Nothing half-written is left beside the files: they are staged and renamed.
check "no staged copies are left" test "$(cd "$work/old" && ls -A | tr '\n' ' ')" = \
  "notes.txt parameters pedigree.dat simulation.txt "
# A folder another process is writing (here flock(1) holds the folder's lock,
# as a running qtshare or simulation does) is refused, and left as it was.
if command -v flock >/dev/null; then
  cp "$work/old/pedigree.dat" "$work/old.ped"
  status=$(flock "$work/old" "$sim" --families 7 --markers 4 --out "$work/old" --force 2>"$work/err" >/dev/null; echo $?)
  check "a folder being written by another process is refused with status 1" test "$status" = 1
  check "the refusal says another program is writing there" test "$(cat "$work/err")" = \
    "qtshare-simulate: $work/old: another program is writing in the folder (a qtshare-simulate or qtshare run): wait for it to end, or choose another --out"
  check "the locked folder is untouched" cmp -s "$work/old/pedigree.dat" "$work/old.ped"
else
  echo "SKIPPED the locked-folder case: flock(1) missing (Debian package util-linux)"
fi
# A summary line that could not be printed is a failure with a message.
if [ -c /dev/full ]; then
  "$sim" --families 5 --markers 4 --out "$work/full" >/dev/full 2>"$work/err"
  check "a full standard output gives status 1" test $? = 1
  check "and says so" grep -qx "qtshare-simulate: standard output could not be written.*" "$work/err"
fi
# Memory that runs out under an address-space limit: one line and status 1 (or
# the size refusal, status 2, where the machine has less memory), never an abort.
if ! ldd "$sim" 2>/dev/null | grep -q 'libasan\|libtsan'; then
  status=$( (ulimit -v 200000; "$sim" --families 40000 --markers 2000 --out "$work/oom" >/dev/null 2>"$work/err"); echo $?)
  check "out of memory ends with status 1 or 2, not a crash ($status)" test "$status" = 1 -o "$status" = 2
  check "with a line naming the remedy" bash -c "head -n 1 '$work/err' | grep -q '^qtshare-simulate: .*fewer families'"
  check "and nothing written" test ! -e "$work/oom/pedigree.dat"
  # Two threads that run out together still give one whole message: on two
  # threads both often ran out at once, and their messages ran into each other.
  whole=0
  for _ in 1 2 3 4 5 6; do
    (ulimit -v 200000; OMP_NUM_THREADS=2 "$sim" --families 40000 --markers 2000 --out "$work/oom2" >/dev/null 2>"$work/err2")
    [ "$(wc -l <"$work/err2")" = 1 ] && grep -qx 'qtshare-simulate: out of memory: .*fewer families.*' "$work/err2" &&
      whole=$((whole + 1))
  done
  check "on two threads, one whole message each time ($whole of 6)" test "$whole" = 6
fi

echo "simulate-tool: $failures failed"
[ "$failures" = 0 ]
