# Writes a qtshare analysis folder as PLINK text files: PREFIX.ped, PREFIX.map.
#
#   awk -v dir=FOLDER -v out=PREFIX -f to-plink.awk
#
# The parameters file is read the way qtshare reads it: label lines are skipped
# by counting line ends from the current read position, values are
# whitespace-separated fields, so values may share a line or spread over several.
# Then the pedigree data file: a header line, then one member per line
# (family number, three unused integers, trait, two alleles per marker); a run of
# lines with the same family number is one family, father first, mother second,
# then the offspring.
#
# In the .ped file families are numbered 1, 2, ... in file order (a family number
# may come back later in the data file as another family) and members are named
# F<family>_<f|m|c1|c2...>. Parents get the missing phenotype -9, offspring their
# trait as written; father sex 1, mother 2, offspring alternately 1 and 2 (the
# sex is used for nothing on an autosome). Alleles 0 and 1 become A and C; -1 is
# missing. PLINK has no half-missing genotype, so a genotype with one allele
# missing is written as missing; the number of such genotypes is reported.
# Markers go on chromosome 1, named m1, m2, ..., at 0 cM and their bp position.

function fail(msg) {
  printf "to-plink: %s\n", msg > "/dev/stderr"
  exit 1
}

# The parameters file as one string, and a read position in it.
function slurp(path,    line, text, status) {
  text = ""
  while ((status = (getline line < path)) > 0) text = text line "\n"
  if (status < 0) fail("cannot read " path)
  close(path)
  return text
}

function skip(n) {
  while (n > 0 && pos <= length(par)) {
    if (substr(par, pos, 1) == "\n") n--
    pos++
  }
}

function field(    c, start) {
  while (pos <= length(par)) {
    c = substr(par, pos, 1)
    if (c != " " && c != "\t" && c != "\n" && c != "\r" && c != "\f" && c != "\v") break
    pos++
  }
  start = pos
  while (pos <= length(par)) {
    c = substr(par, pos, 1)
    if (c == " " || c == "\t" || c == "\n" || c == "\r" || c == "\f" || c == "\v") break
    pos++
  }
  if (pos == start) fail("parameters ends before all values were read")
  return substr(par, start, pos - start)
}

function allele(a, lineno) {
  if (a == -1) return "0"
  if (a == 0) return "A"
  if (a == 1) return "C"
  fail("allele " a " is not 0, 1 or -1 (line " lineno " of " datafile ")")
}

function write_member(line, lineno, fid, iid, pat, mat, sex, isparent,    f, n, m, a1, a2, text) {
  gsub(/\r/, " ", line)
  n = split(line, f)
  if (n != 5 + 2 * nmarker) fail("line " lineno " of " datafile " has " n " fields, not " 5 + 2 * nmarker)
  text = fid " " iid " " pat " " mat " " sex " " (isparent ? "-9" : f[5])
  for (m = 1; m <= nmarker; m++) {
    a1 = f[4 + 2 * m] + 0
    a2 = f[5 + 2 * m] + 0
    if ((a1 == -1) != (a2 == -1)) { halfmissing++; a1 = -1; a2 = -1 }
    if (a1 == -1) missing++
    text = text "  " allele(a1, lineno) " " allele(a2, lineno)
  }
  print text > (out ".ped")
  members++
}

function write_family(    fid, k, father, mother) {
  if (nlines == 0) return
  if (nlines < 3) fail("family " families + 1 " (number " prevfam ") has " nlines " lines; a father, a mother and at least one offspring are needed")
  families++
  fid = "F" families
  father = fid "_f"
  mother = fid "_m"
  write_member(buf[1], bufline[1], fid, father, 0, 0, 1, 1)
  write_member(buf[2], bufline[2], fid, mother, 0, 0, 2, 1)
  for (k = 3; k <= nlines; k++)
    write_member(buf[k], bufline[k], fid, fid "_c" (k - 2), father, mother, (offspring++ % 2) + 1, 0)
  nlines = 0
}

BEGIN {
  if (dir == "" || out == "") fail("usage: awk -v dir=FOLDER -v out=PREFIX -f to-plink.awk")
  par = slurp(dir "/parameters")
  pos = 1
  skip(2); ft = field()
  skip(2); datafile = field(); field()
  skip(2); field()
  skip(2); nmarker = field() + 0
  if (nmarker < 1) fail("number of markers is " nmarker)
  skip(2); for (m = 1; m <= nmarker; m++) position[m] = field()
  skip(2); for (m = 1; m <= nmarker; m++) numall[m] = field() + 0
  skip(2); field()
  skip(2); nindiv = field() + 0

  for (m = 1; m <= nmarker; m++) {
    if (numall[m] > 2) fail("marker " m " has " numall[m] " alleles; PLINK 1 takes biallelic markers only")
    printf "1 m%d 0 %.0f\n", m, position[m] > (out ".map")
  }
  close(out ".map")

  path = dir "/" datafile
  if ((getline line < path) <= 0) fail("cannot read " path)
  lineno = 1
  nlines = 0
  prevfam = ""
  for (i = 1; i <= nindiv; i++) {
    if ((getline line < path) <= 0) fail(path " ends after " i - 1 " of " nindiv " member lines")
    lineno++
    split(line, f)
    fam = f[1] + 0
    if (nlines > 0 && fam != prevfam) write_family()
    prevfam = fam
    buf[++nlines] = line
    bufline[nlines] = lineno
  }
  write_family()
  close(path)
  close(out ".ped")
  printf "to-plink: %d families, %d members, %d offspring, %d markers; %d genotypes missing, %d of them half-missing in the data file\n", \
    families, members, offspring, nmarker, missing, halfmissing > "/dev/stderr"
}
