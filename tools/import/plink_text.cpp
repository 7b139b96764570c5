/*
 * Reads text genotypes, stored one line per person, and serves them variant by variant. open_ped
 * passes over the .ped once, numbering alleles and writing the requested people's codes in blocks
 * to a temporary file. PedSource then reads any variants back from that file, filling the calls in
 * the order in which the columns were requested. A slot is a requested person's rank among the
 * .ped lines, and links the two orders.
 */
#include "plink_text.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "error.h"
#include "textfile.h"

namespace qt::import {
namespace {

struct MapEntry {
  std::string chrom, id;
  long pos = 0;
  long line = 0;
};

std::vector<MapEntry> read_map(const std::string& file) {
  TextFile in(file);
  std::vector<MapEntry> out;
  std::vector<std::string> f;
  while (in.next_fields(f)) {
    if (f.size() != 4) input_error(file, in.line(), "4 fields (chromosome, ID, cM, bp)", std::to_string(f.size()));
    MapEntry e;
    if (!parse_long(f[3], e.pos)) input_error(file, in.line(), "a base-pair position (an integer)", shown(f[3]));
    e.chrom = f[0];
    e.id = f[1];
    e.line = in.line();
    out.push_back(std::move(e));
  }
  return out;
}

// For 3 variants a line must have 6 + 2 * 3 = 12 fields. Both passes over the .ped call this
// before they index into the fields.
void check_width(const std::string& file, long line, std::size_t fields, std::size_t nmap) {
  if (fields != 6 + 2 * nmap)
    input_error(file, line,
                std::to_string(6 + 2 * nmap) + " fields (6 pedigree columns and 2 alleles for each of the " +
                    std::to_string(nmap) + " variants of the .map file)",
                std::to_string(fields));
}

// Alleles of one variant in the order they are met.
struct AlleleTally {
  std::vector<std::string> seen;

  // Codes number the alleles by first appearance: G, A, G gives 0, 1, 0, and "0" gives -1 for
  // missing. The limit keeps the codes within 16 bits.
  std::int16_t code(const std::string& a, const std::string& file, long line) {
    if (a == "0") return -1;
    for (std::size_t k = 0; k < seen.size(); ++k)
      if (seen[k] == a) return static_cast<std::int16_t>(k);
    if (seen.size() == 32767) input_error(file, line, "at most 32767 alleles per variant", "more");
    seen.push_back(a);
    return static_cast<std::int16_t>(seen.size() - 1);
  }
};

}  // namespace

// The .map is read first only for its number of variants, which fixes the width of each .ped line.
Pedigree read_ped_pedigree(const std::string& prefix, const TraitRules& rules) {
  const std::size_t nmap = read_map(prefix + ".map").size();
  Pedigree ped;
  ped.file = prefix + ".ped";
  TextFile in(ped.file);
  std::vector<std::string> f;
  while (in.next_fields(f)) {
    check_width(ped.file, in.line(), f.size(), nmap);
    add_person(ped, f, in.line(), rules);
  }
  if (ped.people.empty()) input_error(ped.file, in.line() + 1, "at least one individual", "the end of the file");
  return ped;
}

namespace {

// The requested lines' calls of the selected variants, turned variant-major
// in an unlinked temporary file: the .ped holds one line per individual, and
// the import reads a few variants at a time.  The file holds blocks of
// `block` requested lines (in .ped order); block b has, for every selected
// variant v, the 2 * block codes of its lines at offset (b * nvariants + v)
// * 2 * block codes.
class PedSource : public VariantSource {
 public:
  PedSource(std::string file, int fd, std::size_t nvariants, std::size_t block, std::vector<std::size_t> slot_of)
      : file_(std::move(file)), fd_(fd), nvariants_(nvariants), block_(block), slot_of_(std::move(slot_of)) {}
  // The object owns the descriptor, and closing it frees the unlinked file. Copying is disabled
  // because a second owner would close it again.
  ~PedSource() override { ::close(fd_); }
  PedSource(const PedSource&) = delete;
  PedSource& operator=(const PedSource&) = delete;

  // wanted must be in ascending order, since its first and last elements give the range to read;
  // into[k] receives variant wanted[k]. Requested columns without a .ped line keep the -1 set
  // here.
  void read(const std::vector<std::size_t>& wanted, const std::vector<Variant*>& into) override {
    const std::size_t lines = slot_of_.size();
    for (Variant* v : into) v->calls.assign(2 * lines, -1);
    if (wanted.empty()) return;
    // Rounded up for a last block that is only partly used: 10 slots in blocks of 4 make 3 blocks.
    const std::size_t blocks = (filled_ + block_ - 1) / block_;
    const std::size_t first = wanted.front(), span = wanted.back() - first + 1;
    // When at least half of the range is wanted, one read per block covers all of it. Variants 3,
    // 5, 6 span 4, within 2 * 3, and are read together; 0 and 100 span 101 and are read singly.
    const bool run = span <= 2 * wanted.size();
    std::vector<std::int16_t> buf;
    // slot -> requested line
    std::vector<long> line_of(filled_, -1);
    // Inverts slot_of_, because the file is walked by slot while the results go to requested
    // positions.
    for (std::size_t j = 0; j < lines; ++j)
      if (slot_of_[j] != kNone) line_of[slot_of_[j]] = static_cast<long>(j);
    for (std::size_t b = 0; b < blocks; ++b) {
      // The last block may hold fewer lines than its size; the codes beyond them are not
      // meaningful and must not be copied.
      const std::size_t in_block = std::min(block_, filled_ - b * block_);
      const auto fill = [&](std::size_t k, const std::int16_t* codes) {
        std::vector<std::int16_t>& calls = into[k]->calls;
        for (std::size_t s = 0; s < in_block; ++s) {
          const long j = line_of[b * block_ + s];
          if (j < 0) continue;
          calls[2 * j] = codes[2 * s];
          calls[2 * j + 1] = codes[2 * s + 1];
        }
      };
      if (run) {
        buf.resize(span * 2 * block_);
        pread_all(buf.data(), buf.size(), (b * nvariants_ + first) * 2 * block_);
        for (std::size_t k = 0; k < wanted.size(); ++k) fill(k, buf.data() + (wanted[k] - first) * 2 * block_);
      } else {
        buf.resize(2 * block_);
        for (std::size_t k = 0; k < wanted.size(); ++k) {
          // With 10 variants and blocks of 4, variant 3 of block 1 starts at code (10 + 3) * 8 =
          // 104.
          pread_all(buf.data(), buf.size(), (b * nvariants_ + wanted[k]) * 2 * block_);
          fill(k, buf.data());
        }
      }
    }
  }

  void set_slots(std::vector<std::size_t> slot_of) { slot_of_ = std::move(slot_of); }

  // Appends the codes of the next `block` requested lines (codes[v][2 s +
  // a] for slot s of the block) to the file.
  void append_block(const std::vector<std::int16_t>& codes, std::size_t slots) {
    // A block is written at full size even when partly filled, which keeps the offsets regular.
    // Only the last block may be partial, as the position comes from the number of full blocks
    // before it.
    write_all(codes.data(), codes.size(), (filled_ / block_) * nvariants_ * 2 * block_);
    filled_ += slots;
  }

  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

 private:
  // Continues after short reads and interrupted calls. Reaching the end of the file counts as an
  // error, since the caller asks only for codes that should have been written.
  void pread_all(std::int16_t* to, std::size_t codes, std::size_t at_code) const {
    char* p = reinterpret_cast<char*>(to);
    std::size_t left = codes * sizeof(std::int16_t);
    off_t at = static_cast<off_t>(at_code * sizeof(std::int16_t));
    while (left > 0) {
      const ssize_t got = ::pread(fd_, p, left, at);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) file_error(file_, "read its temporary copy of the genotypes");
      p += got, left -= static_cast<std::size_t>(got), at += got;
    }
  }
  void write_all(const std::int16_t* from, std::size_t codes, std::size_t at_code) const {
    const char* p = reinterpret_cast<const char*>(from);
    std::size_t left = codes * sizeof(std::int16_t);
    off_t at = static_cast<off_t>(at_code * sizeof(std::int16_t));
    while (left > 0) {
      const ssize_t put = ::pwrite(fd_, p, left, at);
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) file_error(file_, "write its temporary copy of the genotypes");
      p += put, left -= static_cast<std::size_t>(put), at += put;
    }
  }

  std::string file_;
  int fd_;
  std::size_t nvariants_, block_;
  std::vector<std::size_t> slot_of_;  // requested line -> slot in the file (its order among the .ped lines read)
  std::size_t filled_ = 0;            // slots written
};

}  // namespace

// Works in one pass over the .ped, holding one block of codes in memory instead of all genotypes.
// Widths and alleles are checked on every line, requested or not.
OpenedInput open_ped(const std::string& prefix, Selection& sel, const Columns& columns, bool count_missing,
                     const std::string& scratch_dir, std::size_t buffer) {
  const std::vector<MapEntry> map = read_map(prefix + ".map");
  OpenedInput out;
  std::vector<std::size_t> picked;  // .map index of each selected variant
  for (std::size_t k = 0; k < map.size(); ++k) {
    std::string chrom = map[k].chrom;
    long pos = map[k].pos;
    if (!sel.admit(chrom, pos, map[k].id)) continue;
    Variant v;
    v.chrom = chrom;
    v.id = map[k].id;
    v.pos = pos;
    v.line = map[k].line;
    out.variants.push_back(std::move(v));
    picked.push_back(k);
  }
  std::vector<int> wanted_as;  // .ped individual line -> requested position, or -1
  for (std::size_t j = 0; j < columns.size(); ++j) {
    if (columns[j] < 0) continue;
    if (static_cast<std::size_t>(columns[j]) >= wanted_as.size()) wanted_as.resize(columns[j] + 1, -1);
    wanted_as[columns[j]] = static_cast<int>(j);
  }
  const std::string file = prefix + ".ped";
  std::string scratch = scratch_dir + "/.qtshare-import-genotypes.XXXXXX";
  // mkstemp writes the final name over the X's, so it needs the string's own buffer. Once the name
  // is unlinked, the file lasts only as long as the descriptor, even if the program is killed.
  const int fd = ::mkstemp(scratch.data());
  if (fd < 0) file_error(scratch, "create it (a temporary copy of the genotypes)");
  ::unlink(scratch.c_str());
  const std::size_t nvar = out.variants.size();
  // A block of requested lines holds 4 bytes per variant and line.
  const std::size_t block = std::max<std::size_t>(1, std::min<std::size_t>(4096, variants_in(buffer, std::max<std::size_t>(1, nvar))));
  // From here the source closes the descriptor, also when a malformed line below throws. The slots
  // are passed empty because they are known only after the pass.
  auto source = std::make_unique<PedSource>(file, fd, nvar, block, std::vector<std::size_t>());
  std::vector<std::size_t> slot_of(columns.size(), PedSource::kNone);
  if (count_missing) out.missing.assign(columns.size(), 0);
  std::vector<AlleleTally> tally(nvar);
  std::vector<std::int16_t> codes(nvar * 2 * block, -1);
  std::size_t slots = 0, in_block = 0;
  TextFile in(file);
  std::vector<std::string> f;
  for (std::size_t row = 0; in.next_fields(f); ++row) {
    check_width(file, in.line(), f.size(), map.size());
    const int j = row < wanted_as.size() ? wanted_as[row] : -1;
    // Alleles are numbered from all lines, including people not requested, so a variant's codes do
    // not depend on who is selected.
    for (std::size_t v = 0; v < nvar; ++v) {
      const std::size_t at = 6 + 2 * picked[v];
      const std::int16_t a = tally[v].code(f[at], file, in.line());
      const std::int16_t b = tally[v].code(f[at + 1], file, in.line());
      if (j >= 0) {
        codes[(v * block + in_block) * 2] = a;
        codes[(v * block + in_block) * 2 + 1] = b;
        // One missing allele is enough to count the call as missing.
        if (count_missing) out.missing[j] += a < 0 || b < 0;
      }
    }
    if (j < 0) continue;
    slot_of[j] = slots++;
    if (++in_block == block) {
      source->append_block(codes, in_block);
      in_block = 0;
    }
  }
  // Writes the last, partly filled block. Its unused places may still hold codes of the block
  // before, which read() leaves out by the slot count.
  if (in_block > 0) source->append_block(codes, in_block);
  // Possible only now, because any line up to the last may bring a new allele.
  for (std::size_t v = 0; v < nvar; ++v) out.variants[v].alleles = tally[v].seen;
  source->set_slots(std::move(slot_of));
  out.source = std::move(source);
  return out;
}

}  // namespace qt::import
