#include "plink_bed.h"

#include <cstdio>
#include <memory>

#include "error.h"
#include "textfile.h"

namespace qt::import {
namespace {

struct Closer {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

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

}  // namespace

std::vector<Variant> read_bed(const std::string& prefix, int nsamples, Selection& sel, const Columns& columns) {
  std::vector<long> rows;
  long total = 0;
  std::vector<Variant> out = read_bim(prefix + ".bim", sel, rows, total);
  const std::string file = prefix + ".bed";
  require_regular_file(file);
  std::unique_ptr<std::FILE, Closer> f(std::fopen(file.c_str(), "rb"));
  if (!f) file_error(file, "open it for reading");
  unsigned char magic[3] = {0, 0, 0};
  const std::size_t got = std::fread(magic, 1, 3, f.get());
  char shown[32];
  std::snprintf(shown, sizeof shown, "%02x %02x %02x", magic[0], magic[1], magic[2]);
  if (got < 3 || magic[0] != 0x6c || magic[1] != 0x1b)
    input_error(file, "the PLINK 1 .bed magic bytes 6c 1b 01", got < 3 ? "a file of " + std::to_string(got) + " bytes" : shown);
  if (magic[2] != 0x01)
    input_error(file, "a SNP-major .bed file (third byte 01)", std::string("third byte ") + (shown + 6) +
                          (magic[2] == 0 ? " (individual-major: rewrite it with plink --make-bed)" : ""));
  const long per_variant = (nsamples + 3) / 4;
  if (std::fseek(f.get(), 0, SEEK_END) != 0) file_error(file, "read it");
  const long size = std::ftell(f.get());
  const long want = 3 + total * per_variant;
  if (size != want)
    input_error(file, std::to_string(want) + " bytes for " + std::to_string(total) + " variants (.bim) and " +
                          std::to_string(nsamples) + " samples (.fam)",
                std::to_string(size) + " (does " + prefix + ".fam list the samples of the .bed?)");
  if (std::fseek(f.get(), 3, SEEK_SET) != 0) file_error(file, "read it");
  // PLINK writes the bits after the last sample of each variant as 0; others
  // there mean that the .bed holds more samples than the .fam lists.
  const int used_bits = 2 * (nsamples % 4);
  const unsigned padding = used_bits == 0 ? 0u : (0xffu << used_bits) & 0xffu;
  std::vector<unsigned char> buf(static_cast<std::size_t>(per_variant));
  std::size_t next = 0;  // next selected variant
  for (long row = 0; row < total; ++row) {
    if (std::fread(buf.data(), 1, buf.size(), f.get()) != buf.size()) file_error(file, "read it");
    if (per_variant > 0 && (buf.back() & padding) != 0) {
      char byte[8];
      std::snprintf(byte, sizeof byte, "%02x", buf.back());
      input_error(file, "the unused bits after the last of the " + std::to_string(nsamples) +
                            " samples (.fam) to be 0, as PLINK writes them",
                  "byte " + std::string(byte) + " at the end of variant " + std::to_string(row + 1) +
                      ": the .fam lists fewer samples than the .bed holds (a line missing from " + prefix + ".fam?)");
    }
    if (next >= out.size() || rows[next] != row) continue;
    std::vector<std::int16_t>& calls = out[next++].calls;
    calls.assign(2 * columns.size(), -1);
    for (std::size_t j = 0; j < columns.size(); ++j) {
      const int s = columns[j];
      if (s < 0) continue;
      // Two bits per sample, the first sample in the lowest bits:
      // 00 A1/A1, 01 missing, 10 A1/A2, 11 A2/A2.
      switch ((buf[s / 4] >> (2 * (s % 4))) & 3) {
        case 0: calls[2 * j] = 1, calls[2 * j + 1] = 1; break;
        case 2: calls[2 * j] = 0, calls[2 * j + 1] = 1; break;
        case 3: calls[2 * j] = 0, calls[2 * j + 1] = 0; break;
        default: break;
      }
    }
  }
  return out;
}

}  // namespace qt::import
