#include "import.h"

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <set>

#include "covariates.h"
#include "error.h"
#include "families.h"
#include "filters.h"
#include "folder.h"
#include "markers.h"
#include "mendel.h"
#include "outputs.h"
#include "pedigree.h"
#include "plink_bed.h"
#include "plink_text.h"
#include "regress.h"
#include "support/message.h"
#include "textfile.h"
#include "vcf.h"
#include "windows.h"

namespace qt::import {
namespace {

// What the run did: printed on standard error and kept in import.log in
// every analysis folder once the import has succeeded (a failed one prints
// only its error).
class Log {
 public:
  void say(const std::string& line) { lines_.push_back(qt::printable(line)); }
  void print() const {
    for (const std::string& l : lines_) std::fprintf(stderr, "qtshare-import: %s\n", l.c_str());
  }
  void save(const std::string& file, const std::string& command_line) const {
    std::FILE* f = std::fopen(file.c_str(), "w");
    if (f == nullptr) file_error(file, "create it");
    std::fprintf(f, "qtshare-import %s\n", QTSHARE_VERSION);
    std::fprintf(f, "command: %s\n", qt::printable(command_line).c_str());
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

std::string settings_line(const Settings& s) {
  return "settings: FT " + std::to_string(s.FT) + ", Indicator " + std::to_string(s.Indicator) + ", permu " +
         std::to_string(s.permu) + ", block " + std::to_string(s.block) + ", " +
         (s.merge ? "merging below " + s.alpha : std::string("no merging"));
}

// Fewer Mendelian errors than this never suggest misaligned samples.
constexpr std::size_t kMinMisaligned = 10;

std::string printable_rate(double r) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", r);
  return text;
}

std::string count_of(long n, const std::string& one, const std::string& many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Every input file, to keep them out of the outputs' way.
std::vector<std::string> input_files(const ImportOptions& opt) {
  std::vector<std::string> in;
  if (!opt.bfile.empty()) in = {opt.bfile + ".bed", opt.bfile + ".bim", opt.bfile + ".fam"};
  if (!opt.pedfile.empty()) in = {opt.pedfile + ".ped", opt.pedfile + ".map"};
  if (!opt.vcf.empty()) in = {opt.vcf, opt.fam};
  for (const std::string* f : {&opt.pheno.file, &opt.extract, &opt.exclude, &opt.map, &opt.keep, &opt.remove, &opt.covar})
    if (!f->empty()) in.push_back(*f);
  return in;
}

// FID IID pairs, the first two fields of every line.
std::set<std::pair<std::string, std::string>> read_people_list(const std::string& file) {
  TextFile in(file);
  std::set<std::pair<std::string, std::string>> out;
  std::vector<std::string> f;
  while (in.next_fields(f)) {
    if (f.size() < 2) input_error(file, in.line(), "2 fields (family ID, individual ID)", std::to_string(f.size()));
    out.insert({f[0], f[1]});
  }
  return out;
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

// One import, stage by stage; each stage logs what it did and left out.
class Importer {
 public:
  Importer(const ImportOptions& opt, const std::string& command_line) : opt_(opt), command_line_(command_line) {}
  void run();

 private:
  void read_people();
  void keep_and_remove();
  void read_traits();
  void read_variants();
  void filter();
  void make_families();
  void adjust_traits();
  void check_traits();
  Blanked mendel_errors();
  std::vector<int> founder_rows() const;
  void write(const std::vector<Marker>& markers, const Blanked& blanked);

  const ImportOptions& opt_;
  const std::string command_line_;
  Log log_;
  Pedigree ped_;
  std::vector<int> column_;         // per person: sample column of the genotype input, or -1
  std::vector<int> row_;            // per person: row of the variants' calls, or -1
  Columns rows_;                    // per row: its sample column
  Covariates covariates_;
  std::vector<Variant> variants_;
  Families fam_;
  std::vector<std::string> folders_;  // every analysis folder written
};

// The pedigree and, for every person, their sample column in the genotype data.
void Importer::read_people() {
  if (!opt_.vcf.empty()) {
    ped_ = read_pedigree(opt_.fam, opt_.traits);
    check_pedigree(ped_);
    const std::vector<std::string> samples = read_vcf_samples(opt_.vcf);
    column_ = match_samples(ped_, samples);
    const long found = std::count_if(column_.begin(), column_.end(), [](int c) { return c >= 0; });
    if (found == 0)
      input_error(opt_.fam, 1, "individuals named like the samples of " + opt_.vcf + " (IID, or FID_IID)",
                  "none among its " + std::to_string(samples.size()) + " samples" +
                      (samples.empty() ? "" : " (the first is " + shown(samples[0]) + ")"));
    log_.say(std::to_string(ped_.people.size()) + " individuals in " + opt_.fam + ", " + std::to_string(found) +
             " of them among the " + std::to_string(samples.size()) + " samples of " + opt_.vcf);
  } else {
    ped_ = opt_.bfile.empty() ? read_ped_pedigree(opt_.pedfile, opt_.traits)
                              : read_pedigree(opt_.bfile + ".fam", opt_.traits);
    check_pedigree(ped_);
    column_.resize(ped_.people.size());
    std::iota(column_.begin(), column_.end(), 0);
    log_.say(std::to_string(ped_.people.size()) + " individuals in " + ped_.file);
  }
}

// --keep and --remove take people out of the data, as if they had no line.
void Importer::keep_and_remove() {
  if (opt_.keep.empty() && opt_.remove.empty()) return;
  std::set<std::pair<std::string, std::string>> keep, remove;
  if (!opt_.keep.empty()) keep = read_people_list(opt_.keep);
  if (!opt_.remove.empty()) remove = read_people_list(opt_.remove);
  std::vector<int> kept_column;
  int not_kept = 0, removed = 0;
  ped_.erase_if([&](int p) {
    const std::pair<std::string, std::string> id{ped_.people[p].fid, ped_.people[p].iid};
    if (!opt_.keep.empty() && keep.count(id) == 0) return ++not_kept, true;
    if (remove.count(id) > 0) return ++removed, true;
    kept_column.push_back(column_[p]);
    return false;
  });
  column_ = kept_column;
  if (!opt_.keep.empty())
    log_.say("--keep " + opt_.keep + ": " + count_of(not_kept, "individual", "individuals") + " not listed, left out");
  if (!opt_.remove.empty())
    log_.say("--remove " + opt_.remove + ": " + count_of(removed, "individual", "individuals") + " left out");
  if (ped_.people.empty()) throw ImportError("no individual is left after --keep and --remove");
}

void Importer::read_traits() {
  if (opt_.use_pheno) {
    const int nobody = apply_phenotypes(ped_, opt_.pheno, opt_.traits);
    log_.say("trait from " + opt_.pheno.file + ", column " +
             (opt_.pheno.name.empty() ? std::to_string(opt_.pheno.column) : shown(opt_.pheno.name)) +
             (nobody > 0 ? "; " + count_of(nobody, "line names", "lines name") + " no one in the pedigree" : ""));
  }
  const int zeros = case_control_zeros(ped_);
  if (zeros > 0)
    log_.say("the trait is coded 1/2 (case/control): " + count_of(zeros, "value", "values") +
             " of 0 taken as missing, as PLINK does");
  if (!opt_.covar.empty()) {
    covariates_ = read_covariates(opt_.covar, opt_.covar_names, opt_.covar_numbers, ped_, opt_.traits);
    std::string names;
    for (const std::string& n : covariates_.names) add_to_list(names, n);
    log_.say("covariates from " + opt_.covar + ": " + names +
             (covariates_.nobody > 0
                  ? "; " + count_of(covariates_.nobody, "line names", "lines name") + " no one in the pedigree"
                  : ""));
    for (std::size_t p = 0; p < ped_.people.size(); ++p)
      ped_.people[p].has_covariates = !covariates_.values[p].empty();
  }
}

// The selected variants with the calls of everyone who has genotypes.
void Importer::read_variants() {
  row_.assign(ped_.people.size(), -1);
  for (std::size_t p = 0; p < ped_.people.size(); ++p)
    if (column_[p] >= 0) {
      row_[p] = static_cast<int>(rows_.size());
      rows_.push_back(column_[p]);
    }
  Selection sel = opt_.selection;
  if (!opt_.extract.empty()) {
    sel.by_id = true;
    sel.ids = read_id_list(opt_.extract);
  }
  if (!opt_.exclude.empty()) sel.excluded = read_id_list(opt_.exclude);
  if (!opt_.map.empty()) {
    sel.use_map = true;
    sel.map = read_place_list(opt_.map);
  }
  if (!opt_.bfile.empty())
    variants_ = read_bed(opt_.bfile, static_cast<int>(column_.size()), sel, rows_);
  else if (!opt_.pedfile.empty())
    variants_ = read_ped_variants(opt_.pedfile, sel, rows_);
  else
    variants_ = read_vcf(opt_.vcf, sel, rows_);
  const std::string file = variant_file(opt_);
  const Selection::Counts& c = sel.counts;
  std::string left = std::to_string(c.seen) + " variants in " + file;
  const auto add = [&](long n, const std::string& why) {
    if (n > 0) left += ", " + std::to_string(n) + " " + why;
  };
  add(c.not_in_map, "not in --map " + opt_.map);
  add(c.unplaced, "on chromosome 0, unplaced or at a negative position");
  add(c.outside_region, "outside the region");
  add(c.not_extracted, "not in --extract " + opt_.extract);
  add(c.excluded, "in --exclude " + opt_.exclude);
  log_.say(left + (variants_.size() < static_cast<std::size_t>(c.seen) ? " (left out)" : "") + ": " +
           std::to_string(variants_.size()) + " selected");
  if (variants_.empty()) throw ImportError(file + ": no variant matches the selection");
  if (sel.by_id) {
    std::set<std::string> found;
    for (const Variant& v : variants_) found.insert(v.id);
    if (found.size() < sel.ids.size())
      log_.say(std::to_string(sel.ids.size() - found.size()) + " of the " + std::to_string(sel.ids.size()) +
               " IDs listed in " + opt_.extract + " are not among the selected variants");
  }
  const std::string ties = check_positions(file, variants_);
  if (!ties.empty()) log_.say(ties);
  if (opt_.window == 0) require_one_chromosome(file, variants_);
}

// --mind, then --geno and --maf, as PLINK orders them.
void Importer::filter() {
  if (opt_.mind >= 0) {
    const std::vector<int> out = missing_people(variants_, rows_.size(), opt_.mind);
    std::vector<bool> gone(rows_.size(), false);
    for (int r : out) gone[r] = true;
    for (int& r : row_)
      if (r >= 0 && gone[r]) r = -1;
    log_.say("--mind " + printable_rate(opt_.mind) + ": " + count_of(static_cast<long>(out.size()), "individual", "individuals") +
             " with more missing genotypes left without genotypes");
  }
  std::vector<int> typed;
  for (int r : row_)
    if (r >= 0) typed.push_back(r);
  if (opt_.geno >= 0) {
    const std::size_t before = variants_.size();
    drop_missing_variants(variants_, typed, opt_.geno);
    log_.say("--geno " + printable_rate(opt_.geno) + ": " +
             count_of(static_cast<long>(before - variants_.size()), "variant", "variants") + " with more missing genotypes left out");
  }
  if (opt_.maf >= 0) {
    const std::size_t before = variants_.size();
    drop_rare_variants(variants_, founder_rows(), opt_.maf);
    log_.say("--maf " + printable_rate(opt_.maf) + ": " +
             count_of(static_cast<long>(before - variants_.size()), "variant", "variants") +
             " with a smaller minor allele frequency among the founders left out");
  }
  if (variants_.empty()) throw ImportError(variant_file(opt_) + ": no variant passes the filters");
}

// The rows of the founders who have genotypes: people whose father and
// mother are both 0.
std::vector<int> Importer::founder_rows() const {
  std::vector<int> out;
  for (std::size_t p = 0; p < ped_.people.size(); ++p)
    if (row_[p] >= 0 && ped_.people[p].father == "0" && ped_.people[p].mother == "0") out.push_back(row_[p]);
  return out;
}

void Importer::make_families() {
  fam_ = build_families(ped_, row_);
  log_.say(std::to_string(fam_.families.size()) + " nuclear families with " + std::to_string(fam_.offspring()) +
           " phenotyped offspring; left out: " + std::to_string(fam_.no_trait) + " offspring without a trait, " +
           std::to_string(fam_.one_parent_unknown) + " with only one known parent, " +
           std::to_string(fam_.untyped_offspring) + " without genotypes" +
           (opt_.covar.empty() ? "" : ", " + std::to_string(fam_.no_covariates) + " without covariate values"));
  if (fam_.absent_parents + fam_.untyped_parents > 0)
    log_.say("parents written with all alleles missing: " + std::to_string(fam_.absent_parents) +
             " not in the pedigree, " + std::to_string(fam_.untyped_parents) + " without genotypes");
  if (fam_.families.empty())
    throw ImportError(ped_.file + ": no nuclear family: no offspring has a trait value, genotypes and both parents named");
}

// With covariates, every written offspring's trait becomes its residual
// from the least-squares fit over all written offspring.
void Importer::adjust_traits() {
  if (opt_.covar.empty()) return;
  std::vector<int> kids;
  for (const Family& f : fam_.families)
    for (int c : f.offspring) kids.push_back(fam_.members[c].person);
  std::vector<double> y;
  std::vector<std::vector<double>> x(covariates_.names.size());
  for (int p : kids) {
    double v = 0;
    parse_real(ped_.people[p].trait, v);
    y.push_back(v);
    for (std::size_t k = 0; k < x.size(); ++k) x[k].push_back(covariates_.values[p][k]);
  }
  const std::vector<double> r = residuals(y, x, covariates_.names);
  for (std::size_t i = 0; i < kids.size(); ++i) {
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", r[i] == 0 ? 0.0 : r[i]);
    ped_.people[kids[i]].trait = text;
  }
  log_.say("the offspring traits are the residuals of their least-squares fit on an intercept and the " +
           count_of(static_cast<long>(x.size()), "covariate", "covariates") + " over the " +
           std::to_string(kids.size()) + " offspring");
}

// A trait that is the same for every offspring gives no test; one with two
// values is most likely an affection status.
void Importer::check_traits() {
  std::set<double> values;
  std::map<double, std::string> text;
  for (const Family& f : fam_.families)
    for (int c : f.offspring) {
      const std::string& t = ped_.people[fam_.members[c].person].trait;
      double v = 0;
      parse_real(t, v);
      values.insert(v);
      text.emplace(v, t);
    }
  // Centred on its mean (Indicator 0), a constant trait weighs every
  // family by 0; uncentred, it is an unweighted test and may be meant.
  if (values.size() == 1 && opt_.settings.Indicator == 0)
    throw ImportError("the trait is " + text.begin()->second + " for all " + std::to_string(fam_.offspring()) +
                      " offspring written: a constant trait cannot be tested (choose another with --pheno, or check --missing-phenotype)");
  if (values.size() == 2)
    log_.say("warning: the trait takes only two values (" + text.begin()->second + " and " + text.rbegin()->second +
             ") among the " + std::to_string(fam_.offspring()) +
             " offspring: it looks case/control coded, and qtshare tests a quantitative trait");
}

// Writes DIR/mendel.tsv; returns the (family, variant) pairs to blank, or
// stops when --mendel-fail asks to or when so many pairs fail that the
// genotypes cannot belong to the pedigree's people.
Blanked Importer::mendel_errors() {
  const std::vector<MendelError> errors = find_mendel_errors(fam_, variants_);
  const std::string report = opt_.out + "/mendel.tsv";
  write_mendel_report(report, fam_, variants_, errors);
  Blanked blanked;
  std::set<int> families_hit;
  for (const MendelError& e : errors) {
    blanked.insert({e.family, e.variant});
    families_hit.insert(e.family);
  }
  const double pairs = static_cast<double>(fam_.families.size()) * static_cast<double>(variants_.size());
  const double rate = static_cast<double>(errors.size()) / pairs;
  char share[32];
  std::snprintf(share, sizeof share, "%.2f %%", 100 * rate);
  log_.say(std::to_string(errors.size()) + " Mendelian errors (" + share + " of the family-marker pairs)");
  if (errors.empty()) return blanked;
  const std::string what = std::to_string(errors.size()) + " Mendelian errors in " +
                           std::to_string(families_hit.size()) + " families (listed in " + report + ")";
  if (errors.size() >= kMinMisaligned && rate > opt_.max_mendel_rate)
    throw ImportError(what + ": " + share + " of the family-marker pairs, above --max-mendel-rate " +
                      printable_rate(opt_.max_mendel_rate) +
                      ": the genotypes look misaligned with the pedigree (a line added to or missing from the .fam or .ped?)");
  if (opt_.mendel_fail) throw ImportError(what + "; stopping, as --mendel-fail asks");
  log_.say(what + "; their genotypes at those markers are written as missing");
  return blanked;
}

void Importer::write(const std::vector<Marker>& markers, const Blanked& blanked) {
  const ImportResult result{ped_, fam_, variants_, markers, blanked};
  write_family_table(opt_.out + "/families.tsv", fam_);
  log_.say(kCodingRule);
  log_.say(settings_line(opt_.settings));
  log_.say("permutations: " + std::to_string(opt_.settings.permu));
  folders_.push_back(opt_.out);
  if (opt_.window == 0) {
    write_folder(opt_.out, result, 1, static_cast<int>(markers.size()), opt_.settings);
    log_.say("wrote the analysis folder " + opt_.out);
  } else {
    log_.say(write_windows(opt_.out, result, opt_.window, opt_.flank, opt_.settings));
    for (const std::string& w : window_folders(opt_.out)) folders_.push_back(w);
  }
  log_.print();
  for (const std::string& dir : folders_) log_.save(dir + "/import.log", command_line_);
}

void Importer::run() {
  read_people();
  keep_and_remove();
  read_traits();
  read_variants();
  filter();
  make_families();
  adjust_traits();
  check_traits();
  const Blanked blanked = mendel_errors();
  const std::vector<Marker> markers = choose_markers(fam_, variants_, blanked, founder_rows());
  const int n = static_cast<int>(markers.size());
  log_.say(std::to_string(variants_.size()) + " variants selected, " + std::to_string(variants_.size() - markers.size()) +
           " of them dropped as monomorphic in the families, " + std::to_string(n) + " markers written");
  if (n == 0)
    throw ImportError(variant_file(opt_) + ": none of the selected variants is polymorphic in the families");
  write(markers, blanked);
}

}  // namespace

void run_import(const ImportOptions& opt, const std::string& command_line) {
  prepare_output_folder(opt.out, opt.force, input_files(opt));
  Importer(opt, command_line).run();
}

}  // namespace qt::import
