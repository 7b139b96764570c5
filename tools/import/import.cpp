#include "import.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <numeric>

#include "error.h"
#include "families.h"
#include "folder.h"
#include "markers.h"
#include "mendel.h"
#include "pedigree.h"
#include "plink_bed.h"
#include "plink_text.h"
#include "vcf.h"
#include "windows.h"

namespace qt::import {
namespace {

// What the run did: printed on standard error and kept in DIR/import.log
// once the import has succeeded (a failed one prints only its error).
class Log {
 public:
  void say(const std::string& line) { lines_.push_back(line); }
  void save(const std::string& file, const std::string& command_line) const {
    for (const std::string& l : lines_) std::fprintf(stderr, "qtshare-import: %s\n", l.c_str());
    std::FILE* f = std::fopen(file.c_str(), "w");
    if (f == nullptr) file_error(file, "create it");
    std::fprintf(f, "%s\n", command_line.c_str());
    for (const std::string& l : lines_) std::fprintf(f, "%s\n", l.c_str());
    if (std::fclose(f) != 0) file_error(file, "write it");
  }

 private:
  std::vector<std::string> lines_;
};

std::string variant_file(const ImportOptions& opt) {
  if (!opt.bfile.empty()) return opt.bfile + ".bim";
  if (!opt.pedfile.empty()) return opt.pedfile + ".map";
  return opt.vcf;
}

// qtshare analyses a run of linked markers in map order.  A windowed import
// may hold several chromosomes, each in one run of lines, because its
// windows never cross from one chromosome to the next.
void check_map_order(const std::string& file, const std::vector<Variant>& variants, bool windowed) {
  std::set<std::string> done;
  for (std::size_t v = 1; v < variants.size(); ++v) {
    const Variant& a = variants[v - 1];
    const Variant& b = variants[v];
    if (a.chrom != b.chrom && !windowed)
      input_error(file, b.line,
                  "the markers of one chromosome (choose one with --chr, or import in windows with --window)",
                  "chromosome " + shown(b.chrom) + " after " + shown(a.chrom));
    if (a.chrom != b.chrom) {
      done.insert(a.chrom);
      if (done.count(b.chrom) > 0)
        input_error(file, b.line, "the markers of each chromosome in one run of lines",
                    "chromosome " + shown(b.chrom) + " again after " + shown(a.chrom));
      continue;
    }
    if (b.pos < a.pos)
      input_error(file, b.line, "positions in map order", std::to_string(b.pos) + " after " + std::to_string(a.pos));
  }
}

std::string settings_line(const Settings& s) {
  return "settings: FT " + std::to_string(s.FT) + ", Indicator " + std::to_string(s.Indicator) + ", permu " +
         std::to_string(s.permu) + ", block " + std::to_string(s.block) + ", " +
         (s.merge ? "merging below " + s.alpha : std::string("no merging"));
}

void make_dir(const std::string& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) throw ImportError(dir + ": cannot create the folder: " + ec.message());
}

}  // namespace

std::vector<int> match_samples(const Pedigree& ped, const std::vector<std::string>& samples) {
  std::map<std::string, std::vector<int>> by_iid;
  std::map<std::string, int> by_fid_iid;
  for (std::size_t p = 0; p < ped.people.size(); ++p) {
    by_iid[ped.people[p].iid].push_back(static_cast<int>(p));
    by_fid_iid[ped.people[p].fid + "_" + ped.people[p].iid] = static_cast<int>(p);
  }
  std::vector<int> column(ped.people.size(), -1);
  for (std::size_t s = 0; s < samples.size(); ++s) {
    int p = -1;
    const auto it = by_iid.find(samples[s]);
    if (it != by_iid.end() && it->second.size() == 1) {
      p = it->second[0];
    } else {
      const auto jt = by_fid_iid.find(samples[s]);
      if (jt != by_fid_iid.end()) p = jt->second;
    }
    if (p >= 0 && column[p] < 0) column[p] = static_cast<int>(s);
  }
  return column;
}

namespace {

// The pedigree and, for every person, their sample column in the genotype data.
Pedigree read_people(const ImportOptions& opt, std::vector<int>& column, Log& log) {
  Pedigree ped;
  if (!opt.vcf.empty()) {
    ped = read_pedigree(opt.fam);
    const std::vector<std::string> samples = read_vcf_samples(opt.vcf);
    column = match_samples(ped, samples);
    const long found = std::count_if(column.begin(), column.end(), [](int c) { return c >= 0; });
    if (found == 0)
      input_error(opt.fam, 1, "individuals named like the samples of " + opt.vcf + " (IID, or FID_IID)",
                  "none among its " + std::to_string(samples.size()) + " samples" +
                      (samples.empty() ? "" : " (the first is " + shown(samples[0]) + ")"));
    log.say(std::to_string(ped.people.size()) + " individuals in " + opt.fam + ", " + std::to_string(found) +
            " of them among the " + std::to_string(samples.size()) + " samples of " + opt.vcf);
  } else {
    ped = opt.bfile.empty() ? read_ped_pedigree(opt.pedfile) : read_pedigree(opt.bfile + ".fam");
    column.resize(ped.people.size());
    std::iota(column.begin(), column.end(), 0);
    log.say(std::to_string(ped.people.size()) + " individuals in " + ped.file);
  }
  if (opt.use_pheno) {
    apply_phenotypes(ped, opt.pheno);
    log.say("trait from " + opt.pheno.file + ", column " +
            (opt.pheno.name.empty() ? std::to_string(opt.pheno.column) : shown(opt.pheno.name)));
  }
  return ped;
}

Families make_families(const Pedigree& ped, const std::vector<int>& column, Log& log) {
  Families fam = build_families(ped, column);
  std::size_t kids = 0;
  for (const Family& f : fam.families) kids += f.offspring.size();
  log.say(std::to_string(fam.families.size()) + " nuclear families with " + std::to_string(kids) +
          " phenotyped offspring; left out: " + std::to_string(fam.no_trait) + " offspring without a trait, " +
          std::to_string(fam.one_parent_unknown) + " with only one known parent, " +
          std::to_string(fam.untyped_offspring) + " without genotypes");
  if (fam.absent_parents + fam.untyped_parents > 0)
    log.say("parents written with all alleles missing: " + std::to_string(fam.absent_parents) +
            " not in the pedigree, " + std::to_string(fam.untyped_parents) + " without genotypes");
  if (fam.families.empty())
    throw ImportError(ped.file + ": no nuclear family: no offspring has a trait value, genotypes and both parents named");
  return fam;
}

// The selected variants with the calls of every family member.
std::vector<Variant> read_variants(const ImportOptions& opt, const Pedigree& ped, const Families& fam, Log& log) {
  Selection sel = opt.selection;
  if (!opt.extract.empty()) {
    sel.by_id = true;
    sel.ids = read_id_list(opt.extract);
  }
  const Columns columns = fam.columns();
  std::vector<Variant> variants;
  if (!opt.bfile.empty())
    variants = read_bed(opt.bfile, static_cast<int>(ped.people.size()), sel, columns);
  else if (!opt.pedfile.empty())
    variants = read_ped_variants(opt.pedfile, sel, columns);
  else
    variants = read_vcf(opt.vcf, sel, columns);
  const std::string file = variant_file(opt);
  if (variants.empty()) throw ImportError(file + ": no variant matches the selection");
  check_map_order(file, variants, opt.window > 0);
  if (sel.by_id) {
    std::set<std::string> found;
    for (const Variant& v : variants) found.insert(v.id);
    if (found.size() < sel.ids.size())
      log.say(std::to_string(sel.ids.size() - found.size()) + " of the " + std::to_string(sel.ids.size()) +
              " IDs listed in " + opt.extract + " are not among the selected variants");
  }
  return variants;
}

// Writes DIR/mendel.tsv; returns the (family, variant) pairs to blank, or
// stops when --mendel-fail asks to.
Blanked mendel_errors(const ImportOptions& opt, const Families& fam, const std::vector<Variant>& variants, Log& log) {
  const std::vector<MendelError> errors = find_mendel_errors(fam, variants);
  const std::string report = opt.out + "/mendel.tsv";
  write_mendel_report(report, fam, variants, errors);
  Blanked blanked;
  std::set<int> families_hit;
  for (const MendelError& e : errors) {
    blanked.insert({e.family, e.variant});
    families_hit.insert(e.family);
  }
  if (!errors.empty()) {
    const std::string what = std::to_string(errors.size()) + " Mendelian errors in " +
                             std::to_string(families_hit.size()) + " families (listed in " + report + ")";
    if (opt.mendel_fail) throw ImportError(what + "; stopping, as --mendel-fail asks");
    log.say(what + "; their genotypes at those markers are written as missing");
  }
  return blanked;
}

}  // namespace

void run_import(const ImportOptions& opt, const std::string& command_line) {
  Log log;
  std::vector<int> column;
  const Pedigree ped = read_people(opt, column, log);
  const Families fam = make_families(ped, column, log);
  const std::vector<Variant> variants = read_variants(opt, ped, fam, log);
  make_dir(opt.out);
  const Blanked blanked = mendel_errors(opt, fam, variants, log);

  const std::vector<Marker> markers = choose_markers(fam, variants, blanked);
  const int n = static_cast<int>(markers.size());
  log.say(std::to_string(variants.size()) + " variants selected, " + std::to_string(variants.size() - markers.size()) +
          " of them dropped as monomorphic in the families, " + std::to_string(n) + " markers written");
  if (n == 0)
    throw ImportError(variant_file(opt) + ": none of the selected variants is polymorphic in the families");

  const ImportResult result{ped, fam, variants, markers, blanked};
  write_family_table(opt.out + "/families.tsv", fam);
  log.say(settings_line(opt.settings));
  if (opt.window == 0) {
    write_folder(opt.out, result, 1, n, opt.settings);
    log.say("wrote the analysis folder " + opt.out);
  } else {
    log.say(write_windows(opt.out, result, opt.window, opt.flank, opt.settings));
  }
  log.save(opt.out + "/import.log", command_line);
}

}  // namespace qt::import
