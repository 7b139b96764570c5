# The log beside the collected tables: version, command, what was collected
# and its permutations, then the import's own log (counts, coding rule) once;
# a new import into the folder treats the collected tables as earlier outputs.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/common.bash"
[ -n "$qtshare_bin" ] || { echo "SKIP: no qtshare binary given"; exit 77; }
run "$import_bin" --file "$here/../../examples/plink/study" --window 20 --permu 50 --out w
[ "$status" = 0 ] && pass || fail "import: $(cat err)"
for d in w/w001 w/w002; do (cd "$d" && "$qtshare_bin" </dev/null >/dev/null 2>&1) || fail "qtshare in $d"; done
run "$import_bin" collect w --out w/
[ "$status" = 0 ] && pass || fail "collect: $(cat err)"
version=$(cat "$here/../../VERSION")
[ "$(head -n 1 w/collect.log)" = "qtshare-import $version" ] && pass || fail "collect.log: $(head -n 2 w/collect.log)"
[ "$(sed -n 2p w/collect.log)" = "command: $import_bin collect w --out w/" ] && pass || fail "collect.log command: $(sed -n 2p w/collect.log)"
grep -qx "collected 2 windows, 40 SNPs; test one-sided" w/collect.log && pass || fail "collect.log counts: $(cat w/collect.log)"
grep -qx "permutations: 50" w/collect.log && pass || fail "collect.log permutations"
[ "$(grep -c '^# the import, from ' w/collect.log)" = 1 ] && pass || fail "the import's log is not there once"
grep -q "^allele codes: 0 = the allele most frequent among the founders" w/collect.log && pass || fail "no coding rule"
grep -qx "120 nuclear families with 177 phenotyped offspring; left out: 0 offspring without a trait, 0 with only one known parent, 0 without genotypes" w/collect.log &&
  pass || fail "no family counts"
for d in w w/w001 w/w002; do cmp -s w/import.log "$d/import.log" && pass || fail "$d/import.log differs"; done
run "$import_bin" --file "$here/../../examples/plink/study" --window 20 --permu 50 --out w --force
[ "$status" = 0 ] && [ ! -e w/snps.tsv ] && [ ! -e w/collect.log ] && [ ! -e w/w001/result.txt ] && pass || fail "--force left collected tables or results"
finish
