# The collected tables load in the readers people use, with no argument
# beyond the tab: pandas' read_csv, R's read.delim and data.table's fread
# each see one header row, every SNP or window as a row, and P as numbers.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/common.bash"
[ -n "$qtshare_bin" ] || { echo "SKIP: no qtshare binary given"; exit 77; }
run "$import_bin" --file "$here/../../examples/plink/study" --window 20 --permu 50 --out w
[ "$status" = 0 ] && pass || fail "import: $(cat err)"
for d in w/w001 w/w002; do (cd "$d" && "$qtshare_bin" </dev/null >/dev/null 2>&1) || fail "qtshare in $d"; done
run "$import_bin" collect w --out w/
[ "$status" = 0 ] && pass || fail "collect: $(cat err)"
snp_columns="CHR BP SNP A1 A2 A1_FREQ A2_FREQ STAT DIRECTION ALLELE_STAT NFAM P P_BOUND SE PERMUTATIONS TEST WINDOW ALLELE"
missing=""

# pandas, from whichever python3 has it
python=""
for p in python3 /usr/bin/python3; do
  if command -v "$p" >/dev/null && "$p" -c 'import pandas' 2>/dev/null; then python=$p; break; fi
done
if [ -n "$python" ]; then
  got=$("$python" - w/snps.tsv w/windows.tsv <<'PY' 2>&1
import sys, pandas
snps, windows = (pandas.read_csv(f, sep="\t") for f in sys.argv[1:3])
print(" ".join(snps.columns), snps.shape[0], windows.shape[0], snps["P"].dtype, snps["BP"].dtype,
      windows["P"].dtype, snps["P"].between(0, 1).all())
PY
)
  [ "$got" = "$snp_columns 40 2 float64 int64 float64 True" ] && pass || fail "pandas: $got"
else
  missing="$missing python3-pandas"
fi

if command -v Rscript >/dev/null; then
  got=$(Rscript -e 'a <- commandArgs(TRUE); s <- read.delim(a[1]); w <- read.delim(a[2])
    cat(names(s), nrow(s), nrow(w), is.numeric(s$P), is.numeric(s$BP), is.numeric(w$P), all(s$P >= 0 & s$P <= 1), "\n")' \
    w/snps.tsv w/windows.tsv 2>&1)
  [ "$got" = "$snp_columns 40 2 TRUE TRUE TRUE TRUE " ] && pass || fail "R read.delim: $got"
  if Rscript -e 'library(data.table)' >/dev/null 2>&1; then
    got=$(Rscript -e 'library(data.table); a <- commandArgs(TRUE); s <- fread(a[1]); w <- fread(a[2])
      cat(names(s), nrow(s), nrow(w), is.numeric(s$P), is.numeric(w$P), "\n")' w/snps.tsv w/windows.tsv 2>&1)
    [ "$got" = "$snp_columns 40 2 TRUE TRUE " ] && pass || fail "data.table fread: $got"
  else
    missing="$missing r-cran-data.table"
  fi
else
  missing="$missing r-base-core r-cran-data.table"
fi
if [ -n "$missing" ] && [ "$failures" = 0 ]; then
  echo "$checks passed; SKIP: some readers are not installed (Debian packages:$missing); the others load the tables"
  exit 77
fi
finish
