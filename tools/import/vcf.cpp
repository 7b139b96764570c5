#include "vcf.h"

#include <htslib/hts.h>
#include <htslib/kstring.h>
#include <htslib/vcf.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <set>

#include "error.h"

namespace qt::import {
namespace {

// Record faults after which htslib reads the record all the same and only
// warns: a contig, INFO, FILTER or FORMAT name that the header does not
// declare (htslib adds a header line for it as it meets it).
constexpr int kWarnedOnly = BCF_ERR_CTG_UNDEF | BCF_ERR_TAG_UNDEF;

// A bgzip file (.vcf.gz, BCF) ends with an empty block of 28 bytes; one cut
// short while it was written or copied reads as records with too few
// columns, or as a record cut in two, without it.  Refused naming the cut:
// the block it falls in, or the last whole block.
void require_bgzf_end(const std::string& file) {
  static const std::array<unsigned char, 28> kEof = {0x1f, 0x8b, 8, 4, 0, 0, 0, 0, 0, 0xff, 6, 0, 'B', 'C',
                                                    2,    0,    0x1b, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  std::ifstream in(file, std::ios::binary);
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  if (!in || size < 0) return;  // the reader says why
  std::array<unsigned char, 28> tail{};
  if (size >= 28) {
    in.seekg(size - 28);
    in.read(reinterpret_cast<char*>(tail.data()), 28);
    if (in && tail == kEof) return;
  }
  // Walk the blocks by their sizes (the BC field of the gzip header).
  in.clear();
  std::streamoff at = 0;
  long blocks = 0;
  std::string found;
  while (at < size) {
    unsigned char head[18];
    in.seekg(at);
    in.read(reinterpret_cast<char*>(head), 18);
    const std::streamoff got = in.gcount();
    in.clear();
    std::streamoff length = 0;
    if (got == 18 && head[0] == 0x1f && head[1] == 0x8b && (head[3] & 4) != 0) {
      const std::size_t xlen = head[10] | head[11] << 8;
      std::vector<unsigned char> extra(xlen);
      in.seekg(at + 12);
      in.read(reinterpret_cast<char*>(extra.data()), static_cast<std::streamsize>(xlen));
      const std::size_t have = static_cast<std::size_t>(in.gcount());
      in.clear();
      for (std::size_t k = 0; k + 4 <= have;) {
        const std::size_t slen = extra[k + 2] | extra[k + 3] << 8;
        if (extra[k] == 'B' && extra[k + 1] == 'C' && slen == 2 && k + 6 <= have)
          length = static_cast<std::streamoff>(extra[k + 4] | extra[k + 5] << 8) + 1;
        k += 4 + slen;
      }
    }
    if (got < 18 || (length > 0 && at + length > size)) {
      found = "the file cut short inside the BGZF block at byte " + std::to_string(at) + " (" +
              std::to_string(size - at) + (length > 0 ? " of its " + std::to_string(length) + " bytes)" : " bytes of its header)");
      break;
    }
    if (length == 0) break;  // not a block: the reader says what it is
    at += length;
    ++blocks;
  }
  if (found.empty())
    found = "no end-of-file block after its " + std::to_string(blocks) +
            (blocks == 1 ? " whole BGZF block" : " whole BGZF blocks");
  input_error(file, "a bgzip file that ends with its BGZF end-of-file block",
              found + ": the file was truncated (written or copied only in part); compress or copy it again");
}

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
    require_regular_file(file);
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
    if (format->compression == bgzf) require_bgzf_end(file);
    text_ = format->format == vcf;
    if (text_) scan_text_header();
    hdr_.reset(bcf_hdr_read(fp_.get()));
    if (!hdr_) input_error(file, 1, "a VCF or BCF header", "none that htslib can read");
    check_samples();
    for (int id = 0; id < hdr_->n[BCF_DT_ID]; ++id)
      for (int type : {BCF_HL_INFO, BCF_HL_FLT, BCF_HL_FMT})
        if (bcf_hdr_idinfo_exists(hdr_.get(), type, id)) declared_.emplace(id, type);
    declared_contigs_ = hdr_->n[BCF_DT_CTG];
    samples_in_file_ = static_cast<std::size_t>(bcf_hdr_nsamples(hdr_.get()));
    if (bcf_hdr_nsamples(hdr_.get()) > 0 && !bcf_hdr_idinfo_exists(hdr_.get(), BCF_HL_FMT, bcf_hdr_id2int(hdr_.get(), BCF_DT_ID, "GT")))
      input_error(file, text_ ? header_lines_ : 1, "a header line ##FORMAT=<ID=GT,...> declaring the genotypes",
                  "none (the genotypes cannot be read without it)");
  }

  bcf_hdr_t* hdr() { return hdr_.get(); }
  // The names that records have used without a header line declaring them
  // ("contig \"1\"", "INFO \"DP\""), the contigs first, then the others,
  // each in the order met: htslib adds a line for each, warning once, and
  // reads the records.
  std::vector<std::string> undeclared() const {
    std::vector<std::string> names;
    for (int c = declared_contigs_; c < hdr_->n[BCF_DT_CTG]; ++c)
      names.push_back("contig " + shown(hdr_->id[BCF_DT_CTG][c].key));
    std::vector<std::pair<int, std::string>> tags;  // by ID, then kind
    for (int id = 0; id < hdr_->n[BCF_DT_ID]; ++id)
      for (const auto& [type, kind] : {std::pair{BCF_HL_INFO, "INFO"}, {BCF_HL_FLT, "FILTER"}, {BCF_HL_FMT, "FORMAT"}})
        if (bcf_hdr_idinfo_exists(hdr_.get(), type, id) && declared_.count({id, type}) == 0)
          names.push_back(std::string(kind) + " " + shown(hdr_->id[BCF_DT_ID][id].key));
    return names;
  }
  htsFile* fp() { return fp_.get(); }
  long header_lines() const { return header_lines_; }
  const std::string& name() const { return file_; }
  bool text() const { return text_; }
  std::size_t samples_in_file() const { return samples_in_file_; }

  // The tab-separated fields of the next record line of a VCF text file,
  // read beside htslib's own reading (which passes over columns beyond the
  // samples of the #CHROM line); 0 at the end.
  std::size_t next_record_fields() {
    if (!raw_) {
      raw_.reset(hts_open(file_.c_str(), "r"));
      if (!raw_) return 0;
      for (long n = 0; n < header_lines_ && hts_getline(raw_.get(), '\n', &line_) >= 0;) ++n;
    }
    if (hts_getline(raw_.get(), '\n', &line_) < 0) return 0;
    std::size_t fields = 1;
    for (std::size_t k = 0; k < line_.l; ++k) fields += line_.s[k] == '\t';
    return fields;
  }
  // Field k (from 0) of the record line that next_record_fields read last.
  std::string record_field(std::size_t k) const {
    std::size_t start = 0;
    for (std::size_t n = 0; n < k && start < line_.l; ++start) n += line_.s[start] == '\t';
    std::size_t end = start;
    while (end < line_.l && line_.s[end] != '\t') ++end;
    return start < line_.l ? std::string(line_.s + start, end - start) : std::string();
  }
  ~VcfFile() { std::free(line_.s); }
  VcfFile(const VcfFile&) = delete;
  VcfFile& operator=(const VcfFile&) = delete;

 private:
  // The '#' lines at the top of a VCF text file, as they are written (the
  // parsed header may hold lines that htslib adds), and the sample names of
  // its #CHROM line, which htslib would refuse without saying why.
  void scan_text_header() {
    std::unique_ptr<htsFile, FileCloser> raw(hts_open(file_.c_str(), "r"));
    if (!raw) return;
    kstring_t text = {0, 0, nullptr};
    long n = 0;
    std::string chrom_line;
    while (hts_getline(raw.get(), '\n', &text) >= 0 && text.l > 0 && text.s[0] == '#') {
      ++n;
      if (std::strncmp(text.s, "#CHROM", 6) == 0) chrom_line.assign(text.s, text.l);
    }
    std::free(text.s);
    header_lines_ = n;
    if (chrom_line.empty()) return;
    std::map<std::string, std::size_t> column;
    std::size_t start = 0, k = 0;
    while (start <= chrom_line.size()) {
      std::size_t tab = chrom_line.find('\t', start);
      if (tab == std::string::npos) tab = chrom_line.size();
      const std::string name = chrom_line.substr(start, tab - start);
      ++k;
      if (k >= 10) {
        const auto [it, added] = column.emplace(name, k);
        if (!added)
          input_error(file_, n, "distinct sample names in the #CHROM line",
                      shown(name) + " in columns " + std::to_string(it->second) + " and " + std::to_string(k));
      }
      start = tab + 1;
    }
  }

  void check_samples() const {
    std::map<std::string, int> seen;
    for (int s = 0; s < bcf_hdr_nsamples(hdr_.get()); ++s)
      if (!seen.emplace(hdr_->samples[s], s).second)
        input_error(file_, 1, "distinct sample names in the header", shown(hdr_->samples[s]) + " twice");
  }

  std::string file_;
  std::unique_ptr<htsFile, FileCloser> fp_;
  std::unique_ptr<bcf_hdr_t, HeaderFree> hdr_;
  long header_lines_ = 0;
  bool text_ = false;
  std::size_t samples_in_file_ = 0;
  std::set<std::pair<int, int>> declared_;  // (ID, BCF_HL_ type) of the header as written
  int declared_contigs_ = 0;
  std::unique_ptr<htsFile, FileCloser> raw_;
  kstring_t line_ = {0, 0, nullptr};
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
    // A male's X call written haploid is his one allele: held twice, as
    // PLINK writes it.
    if (present == 1 && chrom_kind(v.chrom) == ChromKind::x) {
      const std::int16_t a = static_cast<std::int16_t>(bcf_gt_allele(g[0]));
      v.calls[2 * j] = v.calls[2 * j + 1] = a;
      continue;
    }
    input_error(in.name(), line,
                "a diploid genotype for sample " + shown(in.hdr()->samples[columns[j]]) + " at " + shown(v.id),
                std::to_string(present) + (present == 1 ? " allele (one allele is read only on X)" : " alleles"));
  }
}

}  // namespace

std::vector<std::string> read_vcf_samples(const std::string& file) {
  VcfFile in(file);
  return sample_names(in.hdr());
}

namespace {

// The file read again from its start, for the calls of chosen records; the
// first pass has checked every record.
class VcfSource : public VariantSource {
 public:
  VcfSource(std::string file, Columns requested, std::vector<long> records)
      : file_(std::move(file)), requested_(std::move(requested)), records_(std::move(records)) {}

  void read(const std::vector<std::size_t>& wanted, const std::vector<Variant*>& into) override {
    if (wanted.empty()) return;
    if (!in_ || records_[wanted.front()] < next_) {
      in_ = std::make_unique<VcfFile>(file_);
      columns_ = restrict_samples(*in_, requested_);
      next_ = 0;
    }
    for (std::size_t k = 0; k < wanted.size(); ++k) {
      const long record = records_[wanted[k]];
      while (next_ <= record) {
        if (bcf_read(in_->fp(), in_->hdr(), r_.rec) != 0 || (r_.rec->errcode & ~kWarnedOnly) != 0)
          input_error(file_, "the records read before", "another file (it changed while it was read)");
        ++next_;
      }
      read_calls(*in_, r_, record + 1, columns_, *into[k]);
    }
  }

 private:
  std::string file_;
  Columns requested_, columns_;
  std::vector<long> records_;  // per selected variant: its record, from 0
  std::unique_ptr<VcfFile> in_;
  Record r_;
  long next_ = 0;              // the record bcf_read reads next
};

}  // namespace

OpenedInput open_vcf(const std::string& file, Selection& sel, const Columns& requested, bool count_missing) {
  VcfFile in(file);
  const Columns columns = restrict_samples(in, requested);
  OpenedInput out;
  if (count_missing) out.missing.assign(requested.size(), 0);
  std::vector<long> records;
  Record r;
  bcf1_t* rec = r.rec;
  long line = in.header_lines();
  int ret = 0;
  const std::size_t want = 9 + in.samples_in_file();
  const auto check_width = [&](long at) {
    const std::size_t fields = in.text() ? in.next_record_fields() : want;
    if (fields != want && fields > 0 && in.samples_in_file() > 0)
      input_error(file, at, std::to_string(want) + " tab-separated fields (9 and one for each sample the #CHROM line names)",
                  std::to_string(fields) + (fields > want ? ": the #CHROM line names fewer samples than the records have columns"
                                                          : ": the record has fewer columns than the #CHROM line names samples"));
  };
  for (long record = 0; (ret = bcf_read(in.fp(), in.hdr(), rec)) == 0; ++record) {
    ++line;
    check_width(line);
    if ((rec->errcode & ~kWarnedOnly) != 0) break;
    bcf_unpack(rec, BCF_UN_STR);
    Variant v;
    v.chrom = bcf_hdr_id2name(in.hdr(), rec->rid);
    v.pos = static_cast<long>(rec->pos) + 1;
    if (in.text()) {
      // htslib reads "1e308" as 1, "nan" as 0 and cuts positions past 2^31 in
      // VCF 4.2 text, without a word: only digits that it keeps are a position.
      const std::string written = in.record_field(1);
      const std::size_t lead = std::min(written.find_first_not_of('0'), written.size() - 1);
      if (written.empty() || written.find_first_not_of("0123456789") != std::string::npos ||
          written.substr(lead) != std::to_string(v.pos))
        input_error(file, line, "a position (POS) of decimal digits that htslib reads as written",
                    shown(written) + " (read as " + std::to_string(v.pos) + ")");
    }
    v.id = std::string(rec->d.id) == "." ? v.chrom + ":" + std::to_string(v.pos) : rec->d.id;
    if (!sel.admit(v.chrom, v.pos, v.id)) continue;
    v.line = line;
    if (rec->n_allele > 32767)
      input_error(file, line, "at most 32767 alleles per variant", std::to_string(rec->n_allele));
    for (int a = 0; a < rec->n_allele; ++a) {
      v.alleles.emplace_back(rec->d.allele[a]);
      // An ALT that repeats REF (or another ALT) is no second allele: a
      // heterozygote would read like a homozygote.
      for (int b = 0; b < a; ++b)
        if (v.alleles[b] == v.alleles[a])
          input_error(file, line, "alleles (REF, ALT) that differ at " + shown(v.id),
                      shown(v.alleles[a]) + " twice");
    }
    read_calls(in, r, line, columns, v);
    for (std::int16_t a : v.calls)
      if (a >= rec->n_allele)
        input_error(file, line, "allele codes below " + std::to_string(rec->n_allele) + " at " + shown(v.id),
                    std::to_string(a));
    if (count_missing)
      for (std::size_t j = 0; j < requested.size(); ++j) out.missing[j] += v.calls[2 * j] < 0 || v.calls[2 * j + 1] < 0;
    std::vector<std::int16_t>().swap(v.calls);
    out.variants.push_back(std::move(v));
    records.push_back(record);
  }
  if (ret < -1) check_width(line + 1);
  if (ret < -1 || (rec->errcode & ~kWarnedOnly) != 0)
    input_error(file, line + (ret < -1 ? 1 : 0), "a VCF record", "one that htslib cannot read");
  const std::vector<std::string> undeclared = in.undeclared();
  if (!undeclared.empty()) {
    std::string names;
    for (std::size_t k = 0; k < undeclared.size() && k < 5; ++k) names += (k > 0 ? ", " : "") + undeclared[k];
    if (undeclared.size() > 5) names += ", and " + std::to_string(undeclared.size() - 5) + " more";
    out.notes.push_back("warning: " + file + ": " + std::to_string(undeclared.size()) +
                        (undeclared.size() == 1 ? " name that the records use is" : " names that the records use are") +
                        " not declared in the header (" + names + "): htslib warned of each and read the records");
  }
  out.source = std::make_unique<VcfSource>(file, requested, std::move(records));
  return out;
}

std::vector<Variant> read_vcf(const std::string& file, Selection& sel, const Columns& requested) {
  OpenedInput in = open_vcf(file, sel, requested, false);
  std::vector<std::size_t> all(in.variants.size());
  std::vector<Variant*> into(in.variants.size());
  for (std::size_t k = 0; k < all.size(); ++k) all[k] = k, into[k] = &in.variants[k];
  in.source->read(all, into);
  return std::move(in.variants);
}

}  // namespace qt::import
