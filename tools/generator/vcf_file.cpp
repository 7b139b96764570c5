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

// BGZF is gzip members of at most 64 KiB each, closed by BGZF's fixed empty
// member; the blocks of the same text are the same bytes (no time stamp).
std::string bgzf_bytes(const std::string& text, std::string& problem) {
  constexpr std::size_t kChunk = 0xff00;  // htslib's own block size
  static const char kEnd[28] = {'\037', '\213', '\010', '\4', 0, 0, 0, 0, 0, '\377', '\6', 0, '\102', '\103',
                                '\2',   0,      '\033', 0,    '\3', 0, 0, 0, 0, 0, 0,      0,    0, 0};
  std::string out;
  std::string block(BGZF_MAX_BLOCK_SIZE, '\0');
  for (std::size_t at = 0; at < text.size(); at += kChunk) {
    const std::size_t n = std::min(kChunk, text.size() - at);
    std::size_t length = block.size();
    if (bgzf_compress(block.data(), &length, text.data() + at, n, 6) != 0) {
      problem = "htslib could not compress a block";
      return "";
    }
    out.append(block.data(), length);
  }
  out.append(kEnd, sizeof kEnd);
  return out;
}

}  // namespace

bool vcf_available() { return true; }

std::string write_vcf(const std::string& file, const std::string& fam_file, const Sample& s) {
  std::string text = vcf_text(s);
  if (file.size() > 3 && file.compare(file.size() - 3, 3, ".gz") == 0) {
    std::string problem;
    std::string packed = bgzf_bytes(text, problem);
    if (!problem.empty()) return file + ": " + problem;
    text.swap(packed);
  }
  std::vector<std::pair<std::string, std::string>> files;
  if (!fam_file.empty()) files.emplace_back(fam_file, fam_text(s));
  files.emplace_back(file, std::move(text));
  const FileWriteFailure failed = write_whole_files(files);
  return failed ? failed.message() : "";
}

}  // namespace qt::gen
