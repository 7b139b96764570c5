#include "vcf.h"

#include <htslib/hts.h>
#include <htslib/kstring.h>
#include <htslib/vcf.h>

#include <cerrno>
#include <cstdlib>
#include <map>
#include <memory>

#include "error.h"

namespace qt::import {
namespace {

struct FileCloser {
  void operator()(htsFile* f) const { hts_close(f); }
};
struct HeaderFree {
  void operator()(bcf_hdr_t* h) const { bcf_hdr_destroy(h); }
};

// An open file with its header; closes both.
class VcfFile {
 public:
  explicit VcfFile(const std::string& file) : file_(file) {
    hts_set_log_level(HTS_LOG_OFF);
    errno = 0;
    fp_.reset(hts_open(file.c_str(), "r"));
    if (!fp_) {
      if (errno == 0) errno = EINVAL;
      file_error(file, "open it for reading");
    }
    const htsFormat* format = hts_get_format(fp_.get());
    if (format->category != variant_data || (format->format != vcf && format->format != bcf)) {
      char* kind = hts_format_description(format);  // allocated by htslib
      const std::string found = std::string("a file of another kind (") + (kind ? kind : "unknown") + ")";
      std::free(kind);
      input_error(file, 1, "a VCF or BCF header", found);
    }
    hdr_.reset(bcf_hdr_read(fp_.get()));
    if (!hdr_) input_error(file, 1, "a VCF or BCF header", "none that htslib can read");
    header_lines_ = format->format == vcf ? count_header_lines() : 0;
  }

  bcf_hdr_t* hdr() { return hdr_.get(); }
  htsFile* fp() { return fp_.get(); }
  long header_lines() const { return header_lines_; }
  const std::string& name() const { return file_; }

 private:
  // The '#' lines at the top of a VCF text file, as they are written (the
  // parsed header may hold lines that htslib adds).
  long count_header_lines() const {
    std::unique_ptr<htsFile, FileCloser> raw(hts_open(file_.c_str(), "r"));
    if (!raw) return 0;
    kstring_t text = {0, 0, nullptr};
    long n = 0;
    while (hts_getline(raw.get(), '\n', &text) >= 0 && text.l > 0 && text.s[0] == '#') ++n;
    std::free(text.s);
    return n;
  }

  std::string file_;
  std::unique_ptr<htsFile, FileCloser> fp_;
  std::unique_ptr<bcf_hdr_t, HeaderFree> hdr_;
  long header_lines_ = 0;
};

// One record being read, with htslib's buffer for its genotypes.
struct Record {
  bcf1_t* rec = bcf_init();
  int32_t* gt = nullptr;
  int gt_size = 0;
  Record() = default;
  Record(const Record&) = delete;
  Record& operator=(const Record&) = delete;
  ~Record() {
    std::free(gt);
    bcf_destroy(rec);
  }
};

std::vector<std::string> sample_names(bcf_hdr_t* hdr) {
  std::vector<std::string> names;
  for (int s = 0; s < bcf_hdr_nsamples(hdr); ++s) names.emplace_back(hdr->samples[s]);
  return names;
}

// Restricts decoding to the requested samples; returns, for each requested
// position, its sample column in the restricted header (or -1).
Columns restrict_samples(VcfFile& in, const Columns& columns) {
  const std::vector<std::string> all = sample_names(in.hdr());
  std::string list;
  bool comma = false;
  std::vector<bool> used(all.size(), false);
  for (int c : columns)
    if (c >= 0) used[c] = true;
  for (std::size_t s = 0; s < all.size(); ++s) {
    if (!used[s]) continue;
    comma = comma || all[s].find(',') != std::string::npos;
    if (!list.empty()) list += ',';
    list += all[s];
  }
  // Sample names with commas cannot be listed; all samples are decoded then.
  if (comma || list.empty()) return columns;
  if (bcf_hdr_set_samples(in.hdr(), list.c_str(), 0) != 0)
    input_error(in.name(), 1, "the requested samples in the header", "htslib cannot select them");
  std::map<std::string, int> now;
  const std::vector<std::string> kept = sample_names(in.hdr());
  for (std::size_t s = 0; s < kept.size(); ++s) now[kept[s]] = static_cast<int>(s);
  Columns out;
  for (int c : columns) out.push_back(c < 0 ? -1 : now.at(all[c]));
  return out;
}

// The calls of one record for the requested columns; throws when it has
// no GT field or a call that is not diploid.
void read_calls(VcfFile& in, Record& r, long line, const Columns& columns, Variant& v) {
  const int nsmp = bcf_hdr_nsamples(in.hdr());
  const int n = bcf_get_genotypes(in.hdr(), r.rec, &r.gt, &r.gt_size);
  v.calls.assign(2 * columns.size(), -1);
  if (nsmp == 0) return;
  if (n <= 0) input_error(in.name(), line, "a GT field (genotypes)", "none for " + shown(v.id));
  const int ploidy = n / nsmp;
  for (std::size_t j = 0; j < columns.size(); ++j) {
    if (columns[j] < 0) continue;
    const int32_t* g = r.gt + static_cast<std::size_t>(columns[j]) * ploidy;
    int present = 0;
    bool all_missing = true;
    while (present < ploidy && g[present] != bcf_int32_vector_end) {
      all_missing = all_missing && bcf_gt_is_missing(g[present]);
      ++present;
    }
    if (present == 2 || (all_missing && present <= 2)) {
      for (int k = 0; k < present; ++k)
        if (!bcf_gt_is_missing(g[k])) v.calls[2 * j + k] = static_cast<std::int16_t>(bcf_gt_allele(g[k]));
      continue;
    }
    input_error(in.name(), line,
                "a diploid genotype for sample " + shown(in.hdr()->samples[columns[j]]) + " at " + shown(v.id),
                std::to_string(present) + (present == 1 ? " allele (qtshare needs autosomal markers)" : " alleles"));
  }
}

}  // namespace

std::vector<std::string> read_vcf_samples(const std::string& file) {
  VcfFile in(file);
  return sample_names(in.hdr());
}

std::vector<Variant> read_vcf(const std::string& file, const Selection& sel, const Columns& requested) {
  VcfFile in(file);
  const Columns columns = restrict_samples(in, requested);
  std::vector<Variant> out;
  Record r;
  bcf1_t* rec = r.rec;
  long line = in.header_lines();
  int ret = 0;
  while ((ret = bcf_read(in.fp(), in.hdr(), rec)) == 0) {
    ++line;
    if (rec->errcode != 0) break;
    const char* chrom = bcf_hdr_id2name(in.hdr(), rec->rid);
    const long pos = static_cast<long>(rec->pos) + 1;
    if (!sel.in_region(chrom, pos)) continue;
    bcf_unpack(rec, BCF_UN_STR);
    Variant v;
    v.chrom = chrom;
    v.pos = pos;
    v.id = std::string(rec->d.id) == "." ? v.chrom + ":" + std::to_string(pos) : rec->d.id;
    if (!sel.wants(v.chrom, v.pos, v.id)) continue;
    v.line = line;
    if (rec->n_allele > 32767)
      input_error(file, line, "at most 32767 alleles per variant", std::to_string(rec->n_allele));
    for (int a = 0; a < rec->n_allele; ++a) v.alleles.emplace_back(rec->d.allele[a]);
    read_calls(in, r, line, columns, v);
    for (std::int16_t a : v.calls)
      if (a >= rec->n_allele)
        input_error(file, line, "allele codes below " + std::to_string(rec->n_allele) + " at " + shown(v.id),
                    std::to_string(a));
    out.push_back(std::move(v));
  }
  if (ret < -1 || rec->errcode != 0) input_error(file, line + (ret < -1 ? 1 : 0), "a VCF record", "one that htslib cannot read");
  return out;
}

}  // namespace qt::import
