#include "import.h"

#include <algorithm>
#include <cstdio>
#include <memory>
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
#include "support/threads.h"
#include "textfile.h"
#include "variant_source.h"
#include "vcf.h"
#include "windows.h"
#include "x_chromosome.h"

namespace qt::import {
namespace {

// What the run did: printed on standard error and kept in import.log in
// every analysis folder once the import has succeeded (a failed one prints
// only its error).
class Log {
 public:
  explicit Log(const StagedFolder& out) : out_(out) {}
  void say(const std::string& line) { lines_.push_back(qt::printable(out_.shown(line))); }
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
  const StagedFolder& out_;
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
  Importer(const ImportOptions& opt, const std::string& command_line, const StagedFolder& out)
      : opt_(opt), command_line_(command_line), log_(out) {}
  void run();

 private:
  void read_people();
  void keep_and_remove();
  void read_traits();
  void read_variants();
  void filter_people();
  void scan_variants();
  void filter_variants();
  void make_families();
  void adjust_traits();
  void check_traits();
  void prepare_x();
  void check_x();
  void mendel_errors();
  std::vector<int> founder_rows() const;
  void read_calls(const std::vector<std::size_t>& variants);
  void release_calls(const std::vector<std::size_t>& variants);
  void code_markers(int first, int last, const PedigreeLines& lines, CodedMarkers& coded);
  void write();

  const ImportOptions& opt_;
  const std::string command_line_;
  Log log_;
  Pedigree ped_;
  std::vector<int> column_;         // per person: sample column of the genotype input, or -1
  int samples_ = 0;                 // samples of the genotype input (lines of the .fam or .ped)
  std::vector<int> row_;            // per person: row of the variants' calls, or -1
  Columns rows_;                    // per row: its sample column
  Covariates covariates_;
  std::vector<Variant> variants_;     // the selected variants; once filtered, those that pass
  std::unique_ptr<VariantSource> source_;
  std::vector<std::size_t> selected_;  // per variant of variants_: its number among the selected variants
  std::vector<long> missing_;        // per row: the selected variants at which it is missing (with --mind)
  // What the scan of every selected variant found.
  struct Scan {
    int dropped = 0;                  // 1: by --geno, 2: by --maf
    std::vector<int> unexplained;     // families with a Mendelian error there
    std::vector<std::string> report;  // their rows of mendel.tsv
    bool written = false;             // a marker is written
    Marker marker;
    std::vector<MaleCall> male_calls;  // on X: the males' heterozygous calls, blanked
    std::vector<std::string> male_report;  // their rows of mendel.tsv
  };
  std::vector<Scan> scans_;
  std::vector<std::vector<int>> blanked_;  // per variant: the families blanked there
  std::vector<Marker> markers_;
  Families fam_;
  bool any_x_ = false;        // some selected variant lies on X
  std::vector<Male> males_;   // on X: the families' genotyped males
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
    samples_ = static_cast<int>(ped_.people.size());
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
  const bool count_missing = opt_.mind >= 0;
  OpenedInput in = !opt_.bfile.empty() ? open_bed(opt_.bfile, samples_, sel, rows_, count_missing)
                   : !opt_.pedfile.empty() ? open_ped(opt_.pedfile, sel, rows_, count_missing, opt_.out, opt_.memory / 3)
                                           : open_vcf(opt_.vcf, sel, rows_, count_missing);
  variants_ = std::move(in.variants);
  source_ = std::move(in.source);
  missing_ = std::move(in.missing);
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
  add(c.y_or_mt, "on Y or MT (passed on whole from one parent: no transmission to test)");
  log_.say(left + (variants_.size() < static_cast<std::size_t>(c.seen) ? " (left out)" : "") + ": " +
           std::to_string(variants_.size()) + " selected");
  for (const std::string& note : in.notes) log_.say(note);
  if (variants_.empty() && c.at_zero == c.seen && c.seen > 0 && !sel.use_map)
    throw ImportError(file + ": no variant matches the selection: all " + std::to_string(c.seen) +
                      " variants are unplaced (at position 0, as in a .bim written without a map): give their "
                      "positions with --map FILE (ID, chromosome, bp)");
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
void Importer::filter_people() {
  if (opt_.mind < 0) return;
  std::vector<bool> gone(rows_.size(), false);
  long out = 0;
  const double n = static_cast<double>(variants_.size());
  for (std::size_t r = 0; r < rows_.size(); ++r)
    if (static_cast<double>(missing_[r]) > opt_.mind * n) gone[r] = true, ++out;
  for (int& r : row_)
    if (r >= 0 && gone[r]) r = -1;
  log_.say("--mind " + printable_rate(opt_.mind) + ": " + count_of(out, "individual", "individuals") +
           " with more missing genotypes left without genotypes");
}

// Calls of variants_[k] for each k of `variants` (increasing), and their release.
void Importer::read_calls(const std::vector<std::size_t>& variants) {
  std::vector<std::size_t> wanted;
  std::vector<Variant*> into;
  for (std::size_t k : variants) {
    wanted.push_back(selected_.empty() ? k : selected_[k]);
    into.push_back(&variants_[k]);
  }
  source_->read(wanted, into);
}

void Importer::release_calls(const std::vector<std::size_t>& variants) {
  for (std::size_t k : variants) std::vector<std::int16_t>().swap(variants_[k].calls);
}

// Every selected variant, a bounded number at a time, with the calls of
// all: the filters, the Mendelian errors and the marker's coding.  The
// families are built already; what this finds is logged in the order of the
// stages that use it.
void Importer::scan_variants() {
  std::vector<int> typed;
  for (int r : row_)
    if (r >= 0) typed.push_back(r);
  const std::vector<int> founders = founder_rows();
  scans_.assign(variants_.size(), Scan());
  const std::size_t chunk = variants_in(opt_.memory / 3, rows_.size());
  std::vector<std::size_t> part;
  for (std::size_t a = 0; a < variants_.size(); a += chunk) {
    part.clear();
    for (std::size_t k = a; k < std::min(variants_.size(), a + chunk); ++k) part.push_back(k);
    read_calls(part);
    const long n = static_cast<long>(part.size());
#pragma omp parallel for schedule(dynamic, 8)
    for (long i = 0; i < n; ++i) {
      const std::size_t k = part[i];
      Variant& v = variants_[k];
      Scan& sc = scans_[k];
      if (on_x(v)) blank_male_heterozygotes(v, fam_, males_, &sc.male_calls);
      if (opt_.geno >= 0 && too_missing(v, typed, opt_.geno))
        sc.dropped = 1;
      else if (opt_.maf >= 0 && too_rare(v, founders, opt_.maf))
        sc.dropped = 2;
      if (sc.dropped != 0) continue;
      unexplained_families(fam_, v, sc.unexplained);
      for (int f : sc.unexplained) sc.report.push_back(mendel_report_row(fam_, v, f));
      for (const MaleCall& c : sc.male_calls)
        sc.male_report.push_back(male_call_row(fam_, v, males_[c.male].family, males_[c.male].member, c.a1, c.a2));
      // The variant's number among those kept is set once all are known.
      sc.written = choose_marker(fam_, v, 0, sc.unexplained, founders, sc.marker);
    }
    release_calls(part);
  }
}

void Importer::filter_variants() {
  std::vector<Variant> kept;
  long dropped[3] = {0, 0, 0};
  for (std::size_t k = 0; k < variants_.size(); ++k) {
    ++dropped[scans_[k].dropped];
    if (scans_[k].dropped != 0) continue;
    kept.push_back(std::move(variants_[k]));
    selected_.push_back(k);
  }
  variants_ = std::move(kept);
  if (opt_.geno >= 0)
    log_.say("--geno " + printable_rate(opt_.geno) + ": " + count_of(dropped[1], "variant", "variants") +
             " with more missing genotypes left out");
  if (opt_.maf >= 0)
    log_.say("--maf " + printable_rate(opt_.maf) + ": " + count_of(dropped[2], "variant", "variants") +
             " with a smaller minor allele frequency among the founders left out");
  if (variants_.empty()) throw ImportError(variant_file(opt_) + ": no variant passes the filters");
}

// Before the scan: on X every parent needs a sex, and the males' calls are
// checked for heterozygotes.
void Importer::prepare_x() {
  any_x_ = std::any_of(variants_.begin(), variants_.end(), [](const Variant& v) { return on_x(v); });
  if (!any_x_) return;
  check_parent_sexes(fam_, ped_.file);
  males_ = family_males(fam_);
}

// After the filters: a "male" heterozygous at many X markers stops the
// import; the log names X and what it left out and blanked.
void Importer::check_x() {
  if (!any_x_) return;
  std::vector<int> heterozygous(males_.size(), 0);
  long markers = 0, calls = 0, markers_hit = 0;
  for (std::size_t v = 0; v < variants_.size(); ++v) {
    if (!on_x(variants_[v])) continue;
    ++markers;
    const std::vector<MaleCall>& found = scans_[selected_[v]].male_calls;
    for (const MaleCall& c : found) ++heterozygous[c.male];
    calls += static_cast<long>(found.size());
    markers_hit += found.empty() ? 0 : 1;
  }
  if (markers == 0) return;
  check_male_heterozygosity(fam_, males_, heterozygous, markers, ped_.file);
  const XLeftOut out = left_out_on_x(fam_);
  log_.say("X chromosome: " + count_of(markers, "variant", "variants") +
           ", analysed by X inheritance (fathers and sons carry one X) in " +
           count_of(static_cast<long>(fam_.families.size()) - out.families, "family", "families") +
           "; left out on X: " + count_of(out.offspring, "offspring", "offspring") + " of unknown sex" +
           (out.families > 0 ? ", and so " + count_of(out.families, "family", "families") : std::string()));
  log_.say("X chromosome: " + count_of(calls, "heterozygous call", "heterozygous calls") +
           " of males (typing errors: a male has one X) at " + count_of(markers_hit, "marker", "markers") +
           " written as missing (listed in " + opt_.out + "/mendel.tsv)");
  if (out.families == static_cast<int>(fam_.families.size()))
    throw ImportError(ped_.file + ": no family is left on the X chromosome: every offspring's sex is unknown (sex 0)");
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

// Writes DIR/mendel.tsv and keeps the families to blank at each variant, or
// stops when --mendel-fail asks to or when so many pairs fail that the
// genotypes cannot belong to the pedigree's people.
void Importer::mendel_errors() {
  // The report lists families outer, variants inner.
  std::vector<std::pair<int, const std::string*>> rows;  // (family, row) in variant order
  blanked_.assign(variants_.size(), {});
  std::set<int> families_hit;
  // Errors and family-marker pairs of each chromosome, in input order, for
  // the misalignment check.
  struct Chrom {
    std::string name;
    long variants = 0, families = 0;
    std::set<int> hit;
    std::size_t errors = 0;
  };
  std::vector<Chrom> chroms;
  std::map<std::string, std::size_t> chrom_at;
  const long x_families = static_cast<long>(fam_.families.size()) - (any_x_ ? left_out_on_x(fam_).families : 0);
  for (std::size_t v = 0; v < variants_.size(); ++v) {
    Scan& sc = scans_[selected_[v]];
    const auto [at, added] = chrom_at.emplace(variants_[v].chrom, chroms.size());
    if (added)
      chroms.push_back({variants_[v].chrom, 0,
                        on_x(variants_[v]) ? x_families : static_cast<long>(fam_.families.size()), {}, 0});
    Chrom& ch = chroms[at->second];
    ++ch.variants;
    blanked_[v] = std::move(sc.unexplained);
    ch.errors += blanked_[v].size();
    // A family's error row at a variant goes before its males' call rows.
    for (std::size_t e = 0; e < blanked_[v].size(); ++e) {
      rows.emplace_back(blanked_[v][e], &sc.report[e]);
      families_hit.insert(blanked_[v][e]);
      ch.hit.insert(blanked_[v][e]);
    }
    for (std::size_t c = 0; c < sc.male_calls.size(); ++c)
      rows.emplace_back(males_[sc.male_calls[c].male].family, &sc.male_report[c]);
  }
  std::stable_sort(rows.begin(), rows.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
  const std::string report = opt_.out + "/mendel.tsv";
  {
    std::vector<std::string> text;
    text.reserve(rows.size());
    for (const auto& r : rows) text.push_back(*r.second);
    write_mendel_rows(report, text);
  }
  std::size_t errors = 0;
  for (const Chrom& ch : chroms) errors += ch.errors;
  const double pairs = static_cast<double>(fam_.families.size()) * static_cast<double>(variants_.size());
  const double rate = static_cast<double>(errors) / pairs;
  char share[32];
  std::snprintf(share, sizeof share, "%.2f %%", 100 * rate);
  log_.say(std::to_string(errors) + " Mendelian errors (" + share + " of the family-marker pairs)");
  for (std::size_t v = 0; v < variants_.size(); ++v) {
    std::vector<std::string>().swap(scans_[selected_[v]].report);
    std::vector<std::string>().swap(scans_[selected_[v]].male_report);
  }
  if (errors == 0) return;
  const std::string what = std::to_string(errors) + " Mendelian errors in " +
                           std::to_string(families_hit.size()) + " families (listed in " + report + ")";
  // Taken per chromosome, so that a burst on one cannot hide in the others.
  for (const Chrom& ch : chroms) {
    const double ch_rate = static_cast<double>(ch.errors) / (static_cast<double>(ch.families) * ch.variants);
    if (ch.errors < kMinMisaligned || !(ch_rate > opt_.max_mendel_rate)) continue;
    const bool one = chroms.size() == 1;
    std::snprintf(share, sizeof share, "%.2f %%", 100 * ch_rate);
    const std::string text = one ? what
                                 : std::to_string(ch.errors) + " Mendelian errors on chromosome " + ch.name + " in " +
                                       std::to_string(ch.hit.size()) + " families (listed in " + report + ")";
    throw ImportError(text + ": " + share + (one ? " of the" : " of its") + " family-marker pairs, above --max-mendel-rate " +
                      printable_rate(opt_.max_mendel_rate) +
                      ": the genotypes look misaligned with the pedigree (a line added to or missing from the .fam or .ped?)");
  }
  if (opt_.mendel_fail) throw ImportError(what + "; stopping, as --mendel-fail asks");
  log_.say(what + "; their genotypes at those markers are written as missing");
}

// Reads the calls of markers first..last again and codes them.
void Importer::code_markers(int first, int last, const PedigreeLines& lines, CodedMarkers& coded) {
  std::vector<std::size_t> part;
  for (int m = first; m <= last; ++m) part.push_back(static_cast<std::size_t>(markers_[m - 1].variant));
  read_calls(part);
  const ImportResult result{ped_, fam_, variants_, markers_};
#pragma omp parallel for schedule(dynamic, 4)
  for (int m = first; m <= last; ++m) {
    Variant& v = variants_[markers_[m - 1].variant];
    if (on_x(v)) blank_male_heterozygotes(v, fam_, males_, nullptr);
    code_marker(result, lines, m, blanked_[markers_[m - 1].variant], coded);
  }
  release_calls(part);
}

void Importer::write() {
  const ImportResult result{ped_, fam_, variants_, markers_};
  write_family_table(opt_.out + "/families.tsv", fam_);
  log_.say(kCodingRule);
  log_.say(settings_line(opt_.settings));
  log_.say("permutations: " + std::to_string(opt_.settings.permu));
  folders_.push_back(opt_.out);
  const CodeMarkers code = [this](int first, int last, const PedigreeLines& lines, CodedMarkers& coded) {
    code_markers(first, last, lines, coded);
  };
  if (opt_.window == 0) {
    write_one_folder(opt_.out, result, opt_.settings, code);
    log_.say("wrote the analysis folder " + opt_.out);
    if (any_x_) log_.say("the markers lie on X: run qtshare there as qtshare --x-chromosome " + std::string(kSexesFile));
  } else {
    // The calls (4 bytes a genotype) and the codes (4 bytes a line) of one marker.
    const std::size_t per_marker = 4 * rows_.size() + 4 * (2 * fam_.families.size() + fam_.offspring());
    log_.say(write_windows(opt_.out, result, opt_.window, opt_.flank, opt_.settings, code, 2 * opt_.memory / 3 / per_marker));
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
  filter_people();
  // The families depend on who has genotypes (--mind), not on the variants:
  // built now, so that one pass over the variants finds all they need.
  fam_ = build_families(ped_, row_);
  prepare_x();
  scan_variants();
  filter_variants();
  make_families();
  check_x();
  adjust_traits();
  check_traits();
  mendel_errors();
  for (std::size_t v = 0; v < variants_.size(); ++v) {
    Scan& sc = scans_[selected_[v]];
    if (!sc.written) continue;
    sc.marker.variant = static_cast<int>(v);
    markers_.push_back(std::move(sc.marker));
  }
  scans_.clear();
  scans_.shrink_to_fit();
  const int n = static_cast<int>(markers_.size());
  log_.say(std::to_string(variants_.size()) + " variants selected, " + std::to_string(variants_.size() - markers_.size()) +
           " of them dropped as monomorphic in the families, " + std::to_string(n) + " markers written");
  if (n == 0)
    throw ImportError(variant_file(opt_) + ": none of the selected variants is polymorphic in the families");
  write();
}

}  // namespace

void run_import(const ImportOptions& opt, const std::string& command_line) {
  StagedFolder out(opt.out, opt.force, input_files(opt));
  qt::use_threads(opt.threads);
  ImportOptions staged = opt;
  staged.out = out.path();
  try {
    Importer(staged, command_line, out).run();
  } catch (const ImportError& e) {
    out.abandon({"mendel.tsv"});
    throw ImportError(out.shown(e.what()));
  }
  out.commit();
}

}  // namespace qt::import
