#include "plink_bed.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "error.h"
#include "textfile.h"

namespace qt::import {
namespace {

// Variants of the .bim file that the selection keeps, with their position
// (0-based) among all variants of the file.
std::vector<Variant> read_bim(const std::string& file, Selection& sel, std::vector<long>& rows, long& total) {
  TextFile in(file);
  std::vector<Variant> out;
  std::vector<std::string> f;
  total = 0;
  while (in.next_fields(f)) {
    if (f.size() != 6)
      input_error(file, in.line(), "6 fields (chromosome, ID, cM, bp, A1, A2)", std::to_string(f.size()));
    long bp = 0;
    if (!parse_long(f[3], bp)) input_error(file, in.line(), "a base-pair position (an integer)", shown(f[3]));
    const long row = total++;
    std::string chrom = f[0];
    if (!sel.admit(chrom, bp, f[1])) continue;
    Variant v;
    v.chrom = chrom;
    v.id = f[1];
    v.pos = bp;
    // A1 = A2 would name a heterozygote like a homozygote.
    if (f[4] == f[5] && f[4] != "0")
      input_error(file, in.line(), "two different allele names (A1, A2) for " + shown(f[1]), shown(f[4]) + " twice");
    // "0" is PLINK's name for an allele it has not seen.
    v.alleles = {f[5] == "0" ? "A2" : f[5], f[4] == "0" ? "A1" : f[4]};
    v.line = in.line();
    out.push_back(std::move(v));
    rows.push_back(row);
  }
  return out;
}

// The .bed, read at any variant with pread (so by many threads at once).
class BedSource : public VariantSource {
 public:
  BedSource(std::string file, int fd, std::vector<long> rows, long per_variant, Columns columns)
      : file_(std::move(file)), fd_(fd), rows_(std::move(rows)), per_variant_(per_variant), columns_(std::move(columns)) {}
  ~BedSource() override { ::close(fd_); }
  BedSource(const BedSource&) = delete;
  BedSource& operator=(const BedSource&) = delete;

  // The bytes of file row `row` into buf; false when they cannot be read.
  bool bytes(long row, std::vector<unsigned char>& buf) const {
    buf.resize(static_cast<std::size_t>(per_variant_));
    std::size_t done = 0;
    const off_t at = 3 + static_cast<off_t>(row) * per_variant_;
    while (done < buf.size()) {
      const ssize_t got = ::pread(fd_, buf.data() + done, buf.size() - done, at + static_cast<off_t>(done));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return false;
      done += static_cast<std::size_t>(got);
    }
    return true;
  }

  void decode(const std::vector<unsigned char>& buf, std::vector<std::int16_t>& calls) const {
    // Two bits per sample, the first sample in the lowest bits:
    // 00 A1/A1, 01 missing, 10 A1/A2, 11 A2/A2.
    static constexpr std::int16_t kCalls[4][2] = {{1, 1}, {-1, -1}, {0, 1}, {0, 0}};
    calls.resize(2 * columns_.size());
    for (std::size_t j = 0; j < columns_.size(); ++j) {
      const int s = columns_[j];
      const std::int16_t* c = s < 0 ? kCalls[1] : kCalls[(buf[s / 4] >> (2 * (s % 4))) & 3];
      calls[2 * j] = c[0];
      calls[2 * j + 1] = c[1];
    }
  }

  void read(const std::vector<std::size_t>& wanted, const std::vector<Variant*>& into) override {
    const long n = static_cast<long>(wanted.size());
    bool failed = false;
#pragma omp parallel
    {
      std::vector<unsigned char> buf;
#pragma omp for schedule(dynamic, 16)
      for (long k = 0; k < n; ++k) {
        if (!bytes(rows_[wanted[k]], buf)) {
#pragma omp atomic write
          failed = true;
          continue;
        }
        decode(buf, into[k]->calls);
      }
    }
    if (failed) file_error(file_, "read it again");
  }

 private:
  std::string file_;
  int fd_;
  std::vector<long> rows_;  // per selected variant: its row in the .bed
  long per_variant_;
  Columns columns_;
};

}  // namespace

OpenedInput open_bed(const std::string& prefix, int nsamples, Selection& sel, const Columns& columns,
                     bool count_missing) {
  std::vector<long> rows;
  long total = 0;
  OpenedInput out;
  out.variants = read_bim(prefix + ".bim", sel, rows, total);
  const std::string file = prefix + ".bed";
  require_regular_file(file);
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) file_error(file, "open it for reading");
  const long per_variant = (nsamples + 3) / 4;
  auto source = std::make_unique<BedSource>(file, fd, rows, per_variant, columns);
  unsigned char magic[3] = {0, 0, 0};
  ssize_t got = 0;
  while ((got = ::pread(fd, magic, 3, 0)) < 0 && errno == EINTR) {
  }
  if (got < 0) file_error(file, "read it");
  char shown[32];
  std::snprintf(shown, sizeof shown, "%02x %02x %02x", magic[0], magic[1], magic[2]);
  if (got < 3 || magic[0] != 0x6c || magic[1] != 0x1b)
    input_error(file, "the PLINK 1 .bed magic bytes 6c 1b 01", got < 3 ? "a file of " + std::to_string(got) + " bytes" : shown);
  if (magic[2] != 0x01)
    input_error(file, "a SNP-major .bed file (third byte 01)", std::string("third byte ") + (shown + 6) +
                          (magic[2] == 0 ? " (individual-major: rewrite it with plink --make-bed)" : ""));
  const off_t size = ::lseek(fd, 0, SEEK_END);
  if (size < 0) file_error(file, "read it");
  const long want = 3 + total * per_variant;
  if (size != want)
    input_error(file, std::to_string(want) + " bytes for " + std::to_string(total) + " variants (.bim) and " +
                          std::to_string(nsamples) + " samples (.fam)",
                std::to_string(size) + " (does " + prefix + ".fam list the samples of the .bed?)");
  // PLINK writes the bits after the last sample of each variant as 0; others
  // there mean that the .bed holds more samples than the .fam lists.  Only
  // the last byte of each variant is looked at, unless the missing calls are
  // counted too.
  const int used_bits = 2 * (nsamples % 4);
  const unsigned padding = used_bits == 0 ? 0u : (0xffu << used_bits) & 0xffu;
  if (count_missing) out.missing.assign(columns.size(), 0);
  std::vector<unsigned char> buf;
  std::vector<std::int16_t> calls;
  std::size_t next = 0;  // next selected variant
  for (long row = 0; row < total && (padding != 0 || count_missing); ++row) {
    const bool selected = next < rows.size() && rows[next] == row;
    if (selected && count_missing) {
      if (!source->bytes(row, buf)) file_error(file, "read it");
    } else if (padding != 0) {
      buf.assign(1, 0);
      const off_t at = 3 + static_cast<off_t>(row) * per_variant + per_variant - 1;
      ssize_t n = 0;
      while ((n = ::pread(fd, buf.data(), 1, at)) < 0 && errno == EINTR) {
      }
      if (n != 1) file_error(file, "read it");
    }
    if (per_variant > 0 && padding != 0 && (buf.back() & padding) != 0) {
      char byte[8];
      std::snprintf(byte, sizeof byte, "%02x", buf.back());
      input_error(file, "the unused bits after the last of the " + std::to_string(nsamples) +
                            " samples (.fam) to be 0, as PLINK writes them",
                  "byte " + std::string(byte) + " at the end of variant " + std::to_string(row + 1) +
                      ": the .fam lists fewer samples than the .bed holds (a line missing from " + prefix + ".fam?)");
    }
    if (!selected) continue;
    ++next;
    if (!count_missing) continue;
    source->decode(buf, calls);
    for (std::size_t j = 0; j < columns.size(); ++j) out.missing[j] += calls[2 * j] < 0 || calls[2 * j + 1] < 0;
  }
  out.source = std::move(source);
  return out;
}

}  // namespace qt::import
