#include "vcf.h"

#include <htslib/hts.h>
#include <htslib/kstring.h>
#include <htslib/vcf.h>

#include <cerrno>
#include <cstdlib>
#include <map>

#include "error.h"

namespace qt::import {
namespace {

// An open file with its header; closes both.
class VcfFile {
 public:
  explicit VcfFile(const std::string& file) : file_(file) {
    hts_set_log_level(HTS_LOG_OFF);
    errno = 0;
    fp_ = hts_open(file.c_str(), "r");
    if (fp_ == nullptr) {
      if (errno == 0) errno = EINVAL;
      file_error(file, "open it for reading");
    }
    const htsFormat* format = hts_get_format(fp_);
    if (format->category != variant_data || (format->format != vcf && format->format != bcf))
      input_error(file, 1, "a VCF or BCF header", std::string("a file of another kind (") + hts_format_description(format) + ")");
    hdr_ = bcf_hdr_read(fp_);
    if (hdr_ == nullptr) input_error(file, 1, "a VCF or BCF header", "none that htslib can read");
    header_lines_ = format->format == vcf ? count_header_lines() : 0;
  }
  ~VcfFile() {
    if (hdr_ != nullptr) bcf_hdr_destroy(hdr_);
    hts_close(fp_);
  }
  VcfFile(const VcfFile&) = delete;
  VcfFile& operator=(const VcfFile&) = delete;

  bcf_hdr_t* hdr() { return hdr_; }
  htsFile* fp() { return fp_; }
  long header_lines() const { return header_lines_; }
  const std::string& name() const { return file_; }

 private:
  // The '#' lines at the top of a VCF text file, as they are written (the
  // parsed header may hold lines that htslib adds).
  long count_header_lines() const {
    htsFile* raw = hts_open(file_.c_str(), "r");
    if (raw == nullptr) return 0;
    kstring_t text = {0, 0, nullptr};
    long n = 0;
    while (hts_getline(raw, '\n', &text) >= 0 && text.l > 0 && text.s[0] == '#') ++n;
    std::free(text.s);
    hts_close(raw);
    return n;
  }

  std::string file_;
  htsFile* fp_ = nullptr;
  bcf_hdr_t* hdr_ = nullptr;
  long header_lines_ = 0;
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
void read_calls(VcfFile& in, bcf1_t* rec, long line, const Columns& columns, Variant& v,
                int32_t*& gt, int& gt_size) {
  const int nsmp = bcf_hdr_nsamples(in.hdr());
  const int n = bcf_get_genotypes(in.hdr(), rec, &gt, &gt_size);
  v.calls.assign(2 * columns.size(), -1);
  if (nsmp == 0) return;
  if (n <= 0) input_error(in.name(), line, "a GT field (genotypes)", "none for " + shown(v.id));
  const int ploidy = n / nsmp;
  for (std::size_t j = 0; j < columns.size(); ++j) {
    if (columns[j] < 0) continue;
    const int32_t* g = gt + static_cast<std::size_t>(columns[j]) * ploidy;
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
  bcf1_t* rec = bcf_init();
  int32_t* gt = nullptr;
  int gt_size = 0;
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
    read_calls(in, rec, line, columns, v, gt, gt_size);
    for (std::int16_t a : v.calls)
      if (a >= rec->n_allele)
        input_error(file, line, "allele codes below " + std::to_string(rec->n_allele) + " at " + shown(v.id),
                    std::to_string(a));
    out.push_back(std::move(v));
  }
  const bool broken = ret < -1 || rec->errcode != 0;
  std::free(gt);
  bcf_destroy(rec);
  if (broken) input_error(file, line + (ret < -1 ? 1 : 0), "a VCF record", "one that htslib cannot read");
  return out;
}

}  // namespace qt::import
