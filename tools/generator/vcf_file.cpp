// Writing the VCF, BGZF-compressed through htslib when its name ends in .gz.
#include <htslib/bgzf.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "generator.h"
#include "support/staged_output.h"

namespace qt::gen {
namespace {

constexpr std::size_t kChunk = 0xff00;  // the text of one BGZF block, htslib's own size

// BGZF is gzip members of at most 64 KiB each, closed by BGZF's fixed empty
// member.  The text is cut into blocks of kChunk bytes whatever the batches
// it arrives in, and the blocks are compressed side by side but appended in
// order: the same text gives the same bytes at any thread count.
class BgzfWriter {
 public:
  // Compresses every whole chunk of `more` after what is pending.
  void add(std::string& more, bool last) {
    pending_ += more;
    more.clear();
    const std::size_t whole = last ? (pending_.size() + kChunk - 1) / kChunk : pending_.size() / kChunk;
    std::vector<std::string> blocks(whole);
    std::vector<int> status(whole, 0);
#pragma omp parallel for schedule(dynamic, 16)
    for (std::size_t b = 0; b < whole; ++b) {
      const std::size_t at = b * kChunk;
      const std::size_t n = std::min(kChunk, pending_.size() - at);
      blocks[b].resize(BGZF_MAX_BLOCK_SIZE);
      std::size_t length = blocks[b].size();
      status[b] = bgzf_compress(blocks[b].data(), &length, pending_.data() + at, n, -1);
      blocks[b].resize(length);
    }
    for (std::size_t b = 0; b < whole; ++b) {
      if (status[b] != 0) failed_ = true;
      out_ += blocks[b];
    }
    pending_.erase(0, std::min(pending_.size(), whole * kChunk));
    if (last) {
      static const char kEnd[28] = {'\037', '\213', '\010', '\4', 0, 0, 0, 0, 0, '\377', '\6', 0, '\102', '\103',
                                    '\2',   0,      '\033', 0,    '\3', 0, 0, 0, 0, 0, 0,      0,    0, 0};
      out_.append(kEnd, sizeof kEnd);
    }
  }
  bool failed() const { return failed_; }
  std::string& bytes() { return out_; }

 private:
  std::string pending_, out_;
  bool failed_ = false;
};

// The records of markers from..to-1 appended to text, made side by side.
void append_records(const Sample& s, std::size_t from, std::size_t to, std::string& text) {
  std::vector<std::string> records(to - from);
#pragma omp parallel for schedule(dynamic, 8)
  for (std::size_t m = from; m < to; ++m) append_vcf_record(s, m, records[m - from]);
  for (const std::string& r : records) text += r;
}

}  // namespace

bool vcf_available() { return true; }

std::string write_vcf(const std::string& file, const std::string& fam_file, const Sample& s) {
  std::string text = vcf_header(s);
  const bool compressed = file.size() > 3 && file.compare(file.size() - 3, 3, ".gz") == 0;
  // Records are made some 32 MB at a time (a call takes 4 bytes) and, for a
  // compressed file, go to the compressor batch by batch: the whole text of
  // a genome-wide study need never be held at once.
  const std::size_t people = static_cast<std::size_t>(s.individuals());
  const std::size_t batch = std::max<std::size_t>(1, (std::size_t{32} << 20) / (4 * people + 64));
  BgzfWriter bgzf;
  for (std::size_t from = 0; from < s.markers.size(); from += batch) {
    append_records(s, from, std::min(s.markers.size(), from + batch), text);
    if (compressed) bgzf.add(text, false);
  }
  if (compressed) {
    bgzf.add(text, true);
    if (bgzf.failed()) return file + ": htslib could not compress a block";
    text.swap(bgzf.bytes());
  }
  std::vector<std::pair<std::string, std::string>> files;
  if (!fam_file.empty()) files.emplace_back(fam_file, fam_text(s));
  files.emplace_back(file, std::move(text));
  const FileWriteFailure failed = write_whole_files(files);
  return failed ? failed.message() : "";
}

}  // namespace qt::gen
