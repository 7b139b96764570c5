#include "mendel.h"

#include <algorithm>
#include <cstdio>

#include "error.h"
#include "textfile.h"
#include "haplotype/primitives.h"

namespace qt::import {
namespace {

// The unordered genotypes (x <= y) over 0..K-1 that a possibly partly
// missing genotype allows.
void candidates(int K, int g1, int g2, std::vector<std::pair<int, int>>& out) {
  out.clear();
  // A known genotype allows itself alone.
  if (g1 >= 0 && g2 >= 0) {
    out.emplace_back(std::min(g1, g2), std::max(g1, g2));
    return;
  }
  for (int x = 0; x < K; ++x)
    for (int y = x; y < K; ++y)
      if (qt::compgp(x, y, g1, g2) == 1) out.emplace_back(x, y);
}

std::string genotype(const Variant& v, const Member& m) {
  const auto name = [&](int a) { return a < 0 ? std::string(".") : v.alleles[a]; };
  return name(allele_of(v, m, 0)) + "/" + name(allele_of(v, m, 1));
}

}  // namespace

bool explained(int K, int f1, int f2, int m1, int m2, const std::vector<int>& children) {
  thread_local std::vector<std::pair<int, int>> fathers, mothers;
  candidates(K, f1, f2, fathers);
  candidates(K, m1, m2, mothers);
  for (const auto& [a, b] : fathers)
    for (const auto& [c, d] : mothers) {
      bool all = true;
      for (std::size_t k = 0; all && k < children.size(); k += 2)
        all = qt::compgencc(a, b, c, d, children[k], children[k + 1]) == 1;
      if (all) return true;
    }
  return false;
}

void unexplained_families(const Families& fam, const Variant& var, std::vector<int>& out) {
  out.clear();
  std::vector<int> children;
  const int K = static_cast<int>(var.alleles.size());
  for (std::size_t i = 0; i < fam.families.size(); ++i) {
    const Family& f = fam.families[i];
    const Member& fa = fam.members[f.father];
    const Member& mo = fam.members[f.mother];
    children.clear();
    for (int c : f.offspring)
      children.insert(children.end(), {allele_of(var, fam.members[c], 0), allele_of(var, fam.members[c], 1)});
    if (!explained(K, allele_of(var, fa, 0), allele_of(var, fa, 1), allele_of(var, mo, 0), allele_of(var, mo, 1),
                   children))
      out.push_back(static_cast<int>(i));
  }
}

std::vector<MendelError> find_mendel_errors(const Families& fam, const std::vector<Variant>& variants) {
  std::vector<std::vector<int>> by_variant(variants.size());
  for (std::size_t v = 0; v < variants.size(); ++v) unexplained_families(fam, variants[v], by_variant[v]);
  std::vector<MendelError> out;
  for (std::size_t v = 0; v < variants.size(); ++v)
    for (int i : by_variant[v]) out.push_back({i, static_cast<int>(v)});
  std::stable_sort(out.begin(), out.end(), [](const MendelError& a, const MendelError& b) { return a.family < b.family; });
  return out;
}

const char* const kMendelHeader =
    "family\tfid\tfather\tmother\toffspring\tmarker\tchrom\tpos\tfather_gt\tmother_gt\toffspring_gt\n";

std::string mendel_report_row(const Families& fam, const Variant& v, int family) {
  const Family& f = fam.families[family];
  std::string ids, gts;
  for (int c : f.offspring) {
    add_to_list(ids, fam.members[c].iid);
    add_to_list(gts, genotype(v, fam.members[c]));
  }
  return std::to_string(family + 1) + "\t" + f.fid + "\t" + fam.members[f.father].iid + "\t" +
         fam.members[f.mother].iid + "\t" + ids + "\t" + v.id + "\t" + v.chrom + "\t" + std::to_string(v.pos) + "\t" +
         genotype(v, fam.members[f.father]) + "\t" + genotype(v, fam.members[f.mother]) + "\t" + gts + "\n";
}

void write_mendel_rows(const std::string& file, const std::vector<std::string>& rows) {
  std::FILE* out = std::fopen(file.c_str(), "w");
  if (out == nullptr) file_error(file, "create it");
  std::fputs(kMendelHeader, out);
  for (const std::string& r : rows) std::fputs(r.c_str(), out);
  if (std::fclose(out) != 0) file_error(file, "write it");
}

}  // namespace qt::import
