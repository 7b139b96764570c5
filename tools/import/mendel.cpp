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
std::vector<std::pair<int, int>> candidates(int K, int g1, int g2) {
  std::vector<std::pair<int, int>> out;
  for (int x = 0; x < K; ++x)
    for (int y = x; y < K; ++y)
      if (qt::compgp(x, y, g1, g2) == 1) out.emplace_back(x, y);
  return out;
}

std::string genotype(const Variant& v, const Member& m) {
  const auto name = [&](int a) { return a < 0 ? std::string(".") : v.alleles[a]; };
  return name(allele_of(v, m, 0)) + "/" + name(allele_of(v, m, 1));
}

}  // namespace

bool explained(int K, int f1, int f2, int m1, int m2, const std::vector<int>& children) {
  const auto fathers = candidates(K, f1, f2);
  const auto mothers = candidates(K, m1, m2);
  for (const auto& [a, b] : fathers)
    for (const auto& [c, d] : mothers) {
      bool all = true;
      for (std::size_t k = 0; all && k < children.size(); k += 2)
        all = qt::compgencc(a, b, c, d, children[k], children[k + 1]) == 1;
      if (all) return true;
    }
  return false;
}

std::vector<MendelError> find_mendel_errors(const Families& fam, const std::vector<Variant>& variants) {
  std::vector<MendelError> out;
  std::vector<int> children;
  for (std::size_t i = 0; i < fam.families.size(); ++i) {
    const Family& f = fam.families[i];
    const Member& fa = fam.members[f.father];
    const Member& mo = fam.members[f.mother];
    for (std::size_t v = 0; v < variants.size(); ++v) {
      const Variant& var = variants[v];
      children.clear();
      for (int c : f.offspring)
        children.insert(children.end(), {allele_of(var, fam.members[c], 0), allele_of(var, fam.members[c], 1)});
      const int K = static_cast<int>(var.alleles.size());
      if (!explained(K, allele_of(var, fa, 0), allele_of(var, fa, 1), allele_of(var, mo, 0), allele_of(var, mo, 1),
                     children))
        out.push_back({static_cast<int>(i), static_cast<int>(v)});
    }
  }
  return out;
}

void write_mendel_report(const std::string& file, const Families& fam, const std::vector<Variant>& variants,
                         const std::vector<MendelError>& errors) {
  std::FILE* out = std::fopen(file.c_str(), "w");
  if (out == nullptr) file_error(file, "create it");
  std::fprintf(out, "family\tfid\tfather\tmother\toffspring\tmarker\tchrom\tpos\tfather_gt\tmother_gt\toffspring_gt\n");
  for (const MendelError& e : errors) {
    const Family& f = fam.families[e.family];
    const Variant& v = variants[e.variant];
    std::string ids, gts;
    for (int c : f.offspring) {
      add_to_list(ids, fam.members[c].iid);
      add_to_list(gts, genotype(v, fam.members[c]));
    }
    std::fprintf(out, "%d\t%s\t%s\t%s\t%s\t%s\t%s\t%ld\t%s\t%s\t%s\n", e.family + 1, f.fid.c_str(),
                 fam.members[f.father].iid.c_str(), fam.members[f.mother].iid.c_str(), ids.c_str(), v.id.c_str(),
                 v.chrom.c_str(), v.pos, genotype(v, fam.members[f.father]).c_str(),
                 genotype(v, fam.members[f.mother]).c_str(), gts.c_str());
  }
  if (std::fclose(out) != 0) file_error(file, "write it");
}

}  // namespace qt::import
