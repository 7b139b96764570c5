#include "haplotype/haptable.h"

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "haplotype/haptable_lines.h"
#include "support/fail.h"
#include "support/staged_output.h"
#include "support/textin.h"

namespace qt {
namespace {

[[noreturn]] void cannot_write(const std::string& file, int err) {
  const std::string why = err != 0 ? std::strerror(err) : "write error";
  fail("cannot write the haplotype table to '" + shown_name(file) + "': " + why);
}

std::string quoted(long value) {
  std::string s = "\"";
  s += std::to_string(value);
  s += '"';
  return s;
}

// skipline that ends the run when the file ends before n line ends.
void skip(TextIn& in, int n, const std::string& what) {
  if (skipline(in, n) != n) fail_at(in.name(), in.line(), what, "the end of the file");
}

// An integer field; the description of what was expected is built only
// when the field is missing or malformed (the table has N x M of them).
template <class What>
int read_int_as(TextIn& in, What what) {
  std::string field;
  const bool got = in.next_field(field);
  int v = 0;
  if (!got || !parse_int(field, v)) fail_at(in.name(), in.line(), what(), describe_field(field, !got));
  return v;
}

int read_count(TextIn& in, const std::string& what, int least) {
  const int v = in.read_int(what + " (an integer of at least " + std::to_string(least) + ")");
  if (v < least) fail_at(in.name(), in.line(), what + " (at least " + std::to_string(least) + ")", quoted(v));
  return v;
}

// First pass: N, the haplotypes and every family's count Ci.  famline[i]
// receives the line of family i's count, where the second pass must find it.
void read_haplotypes_and_counts(TextIn& in, HapTable& t, IVector& count, IVector& famline, int M) {
  skip(in, 1, "the line \"No. of total haplotypes:\"");
  t.N = read_count(in, "the number of haplotypes", 1);
  t.alleles = AlleleTable(t.N, M);
  t.freq = dvector(1, t.N);
  skip(in, 2, "the haplotype column header");
  for (int k = 1; k <= t.N; ++k) {
    const std::string hap = "haplotype " + std::to_string(k);
    read_int_as(in, [&] { return "the number of " + hap; });  // row k is haplotype k
    for (int m = 1; m <= M; ++m)
      t.alleles.set(k, m, read_int_as(in, [&] { return "the allele of " + hap + " at marker " + std::to_string(m); }));
    t.freq[k] = in.read_double("the frequency of " + hap);
    if (in.line() != 3 + k)
      fail_at(in.name(), in.line(), hap + " on one line (line " + std::to_string(3 + k) + ")",
              "it spread over lines " + std::to_string(3 + k) + " to " + std::to_string(in.line()));
  }
  skip(in, 3, "the two family header lines");
  for (int i = 1; i <= count.hi(); ++i) {
    const std::string fam = "family " + std::to_string(i);
    in.read_int("the number of " + fam);
    count[i] = read_count(in, "the number of configurations of " + fam, 1);
    famline[i] = static_cast<int>(in.line());
    skip(in, count[i] + 1, "the " + std::to_string(count[i]) + " configuration line(s) of " + fam);
  }
}

// Second pass: the configurations, each haplotype number checked against N.
void read_configurations(TextIn& in, HapTable& t, CIRow count, CIRow famline) {
  t.cfg = cfgtable(count);
  skip(in, t.N + 4, "the haplotype lines and the family header lines");
  const std::string range = " (1.." + std::to_string(t.N) + ")";
  for (int i = 1; i <= t.cfg.families(); ++i) {
    const std::string fam = "family " + std::to_string(i);
    skip(in, 2, "the line of " + fam);
    if (in.line() != famline[i] + 1)
      fail_at(in.name(), in.line(), "the configurations of " + fam + " on line " + std::to_string(famline[i] + 1),
              "a table that changed while it was read");
    for (int j = 1; j <= t.cfg.n[i]; ++j) {
      for (IMatrix* tab : t.cfg.columns()) {
        const int h = read_int_as(in, [&] { return "a haplotype number of " + fam + range; });
        if (h < 1 || h > t.N) fail_at(in.name(), in.line(), "a haplotype number of " + fam + range, quoted(h));
        (*tab)[i][j] = h;
      }
    }
  }
}

// Appends v as "%<width>d" would print it.
void append_int(std::string& out, int v, int width) {
  char digits[16];
  const auto end = std::to_chars(digits, digits + sizeof digits, v).ptr;
  const int n = static_cast<int>(end - digits);
  if (n < width) out.append(static_cast<std::size_t>(width - n), ' ');
  out.append(digits, end);
}

// One haplotype line: "%12d  ", then "%1d " per allele, then "  %f\n".
// Formatted by hand into one buffer: the table has N x M alleles.
void append_haplotype_line(std::string& line, int k, AlleleRow alleles, int M, double freq) {
  append_int(line, k, 12);
  line += "  ";
  for (int m = 1; m <= M; ++m) {
    const int a = alleles[m];
    if (a >= 0 && a <= 9) {  // nearly every code: one digit
      line += static_cast<char>('0' + a);
    } else {
      append_int(line, a, 1);
    }
    line += ' ';
  }
  char tail[400];  // holds "%f" of any double (at most 309 integer digits)
  const int n = std::snprintf(tail, sizeof tail, "  %f\n", freq);
  line.append(tail, static_cast<std::size_t>(n));
}

// The haplotype lines, formatted in parallel some 4 MiB at a time, in
// pieces written in their order: the same bytes at any number of threads.
void write_haplotype_lines(std::FILE* f, const HapTable& t, int M) {
  constexpr int kPieces = 64;  // pieces of a pass
  const int pass = std::max(kPieces, (1 << 22) / (2 * M + 32));
  const int per_piece = (pass + kPieces - 1) / kPieces;
  std::vector<std::string> piece(kPieces);
  for (int first = 1; first <= t.N; first += pass) {
    const int last = std::min(t.N, first + pass - 1);
    const int errno_before = errno;  // a write's reason, as the threads' start may touch it
#pragma omp parallel for schedule(dynamic, 1) if (last - first >= 1024)
    for (int p = 0; p < kPieces; ++p) {
      std::string& text = piece[static_cast<std::size_t>(p)];
      text.clear();
      const int to = std::min(last, first + (p + 1) * per_piece - 1);
      for (int k = first + p * per_piece; k <= to; ++k) append_haplotype_line(text, k, t.alleles[k], M, t.freq[k]);
    }
    errno = errno_before;
    for (const std::string& text : piece) std::fwrite(text.data(), 1, text.size(), f);
  }
}

}  // namespace

void write_haptable(const std::string& file, const HapTable& t, int M) {
  std::FILE* f = std::fopen(file.c_str(), "w");
  if (f == nullptr) cannot_write(file, errno);
  errno = 0;  // a failed write leaves its reason here
  std::fprintf(f, "No. of total haplotypes:\n %d\n", t.N);
  std::fprintf(f, "Haplotype No. ");
  for (int m = 1; m <= M; ++m) std::fprintf(f, "  ");
  std::fprintf(f, " frequency\n");
  write_haplotype_lines(f, t, M);
  std::fprintf(f,
               "Then following are the family No. and the number of compatable haplotype groups;\n"
               " Next line: the haplotype numbers of father and mother in each compatable group\n");
  const CfgTable& c = t.cfg;
  for (int i = 1; i <= c.families(); ++i) {
    std::fprintf(f, "%d %d\n", i, c.n[i]);
    for (int j = 1; j <= c.n[i]; ++j) std::fprintf(f, "%4d %4d %4d %4d\n", c.ff[i][j], c.fs[i][j], c.mf[i][j], c.ms[i][j]);
  }
  const bool flushed = std::fflush(f) == 0;
  const int err = errno;
  if (!flushed || std::ferror(f)) {
    std::fclose(f);
    cannot_write(file, err);
  }
  if (std::fclose(f) != 0) cannot_write(file, errno);
}

HapTable read_haptable(const std::string& file, int families, int M) {
  HapTable t;
  // The table as written: whole lines, parsed in parallel.  Anything else
  // is read field by field, with its messages.
  if (read_haptable_lines(file, families, M, t)) return t;
  IVector famline = ivector(1, families), count = ivector(1, families);
  {
    TextIn in(file);
    if (!in.is_open()) fail("cannot read the haplotype table from '" + shown_name(file) + "': " + std::strerror(errno));
    read_haplotypes_and_counts(in, t, count, famline, M);
  }
  TextIn in(file);
  if (!in.is_open()) fail("cannot read the haplotype table from '" + shown_name(file) + "': " + std::strerror(errno));
  read_configurations(in, t, count, famline);
  return t;
}

}  // namespace qt
