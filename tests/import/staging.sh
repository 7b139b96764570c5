# An import is written into a staging folder beside --out and put in place
# only when complete: a refused import leaves no --out folder it did not
# find, an import over an earlier one (--force) that is refused leaves the
# earlier one as it was, and no staging folder stays behind.
source "$(dirname "$0")/common.bash"
study=$(cd "$(dirname "$0")/../../examples/plink" && pwd)/study
leftovers() { find . -maxdepth 2 -name '*.partial' | tr '\n' ' '; }

run "$import_bin" --file "$study" --out new --chr 7
[ "$status" = 1 ] && [ ! -e new ] && [ -z "$(leftovers)" ] && pass ||
  fail "a refused import: status $status, $(ls -A)"
run "$import_bin" --file "$study" --out deep/er/new --chr 7
[ "$status" = 1 ] && [ ! -e deep/er/new ] && pass || fail "a refused import in new folders: status $status"

run "$import_bin" --file "$study" --out old --window 10 --flank 2
[ "$status" = 0 ] && [ -z "$(leftovers)" ] && ! grep -rq partial old && pass ||
  fail "an import: status $status, $(leftovers); $(grep -rl partial old)"
grep -qx "wrote 4 windows on 1 chromosome, cores of at most 10 markers with flanks of 2, listed in old/manifest.tsv" \
  old/import.log && pass || fail "the log names the final folder: $(grep listed old/import.log)"
cp -r old old.copy
run "$import_bin" --file "$study" --out old --window 5 --flank 2 --force --chr 7
[ "$status" = 1 ] && diff -r old old.copy >/dev/null && [ -z "$(leftovers)" ] && pass ||
  fail "a refused import over an earlier one: status $status, $(diff -r old old.copy | head -3)"
# A file of the user's in the folder stays; the new import replaces the earlier one.
echo notes >old/notes.txt
echo notes >old/w002/notes.txt
run "$import_bin" --file "$study" --out old --window 5 --flank 2 --force
[ "$status" = 0 ] && [ "$(ls old/manifest.tsv old/w008/parameters old/notes.txt old/w002/notes.txt 2>/dev/null | wc -l)" = 4 ] &&
  [ -z "$(leftovers)" ] && pass || fail "an import over an earlier one: status $status, $(ls -A old)"
# A staging folder left by an import killed outright (SIGKILL) is no obstacle.
mkdir -p .again.partial/w001
run "$import_bin" --file "$study" --out again
[ "$status" = 0 ] && [ -f again/parameters ] && [ ! -e .again.partial ] && pass ||
  fail "an import beside a stale staging folder: status $status, $(cat err)"
finish
