/*
 * Tests each nuclear family at a variant by trying the parental genotypes its calls allow until
 * one pair fits all the children. unexplained_families collects the calls of a family and picks
 * the rule by chromosome, find_mendel_errors runs it over the variants and regroups the result by
 * family, and the row functions turn a family and variant into report text.
 */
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
  // With K = 3, a genotype of allele 1 and a missing one allows (0,1), (1,1) and (1,2); one
  // missing on both sides allows all K(K+1)/2 pairs.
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
  // The buffers keep their capacity from call to call, and being per thread they are not shared by
  // concurrent callers.
  thread_local std::vector<std::pair<int, int>> fathers, mothers;
  candidates(K, f1, f2, fathers);
  candidates(K, m1, m2, mothers);
  // One pair of parents must fit all the children together. With both parents missing, children
  // 0/0, 1/1 and 2/2 are each possible alone, but no parent can carry three alleles, so the family
  // is not explained.
  for (const auto& [a, b] : fathers)
    for (const auto& [c, d] : mothers) {
      bool all = true;
      for (std::size_t k = 0; all && k < children.size(); k += 2)
        all = qt::compgencc(a, b, c, d, children[k], children[k + 1]) == 1;
      if (all) return true;
    }
  return false;
}

bool explained_on_x(int K, int f1, int f2, int m1, int m2, const std::vector<int>& children,
                    const std::vector<char>& sons) {
  thread_local std::vector<std::pair<int, int>> mothers;
  candidates(K, m1, m2, mothers);
  // The father's one allele: the one typed, or any.
  const int typed = f1 >= 0 ? f1 : f2;
  // A typed allele makes this a single pass; an untyped father tries each of 0..K-1.
  for (int x = typed >= 0 ? typed : 0; x <= (typed >= 0 ? typed : K - 1); ++x) {
    if (qt::compgp(x, x, f1, f2) != 1) continue;
    for (const auto& [c, d] : mothers) {
      bool all = true;
      for (std::size_t k = 0; all && k < children.size(); k += 2) {
        const int s1 = children[k], s2 = children[k + 1];
        if (sons[k / 2]) {
          // His one allele, written twice (or once, the other missing).
          const int s = s1 >= 0 ? s1 : s2;
          // The father plays no part here. A son with both calls missing fits, 1/1 fits a mother
          // 0/1, and 0/1 fits no mother because his two calls differ.
          all = s < 0 || ((s2 < 0 || s2 == s) && (s == c || s == d));
        } else {
          // The father's one allele is passed as the homozygote x/x, so that the ordinary
          // two-parent test serves for a daughter.
          all = qt::compgencc(x, x, c, d, s1, s2) == 1;
        }
      }
      if (all) return true;
    }
  }
  return false;
}

void unexplained_families(const Families& fam, const Variant& var, std::vector<int>& out) {
  out.clear();
  std::vector<int> children;
  std::vector<char> sons;
  const int K = static_cast<int>(var.alleles.size());
  const bool x = chrom_kind(var.chrom) == ChromKind::x;
  for (std::size_t i = 0; i < fam.families.size(); ++i) {
    const Family& f = fam.families[i];
    const Member& fa = fam.members[f.father];
    const Member& mo = fam.members[f.mother];
    children.clear();
    sons.clear();
    for (int c : f.offspring) {
      // Sex decides between the son's and the daughter's rule, so without it neither can be
      // applied.
      if (x && fam.members[c].sex == 0) continue;
      children.insert(children.end(), {allele_of(var, fam.members[c], 0), allele_of(var, fam.members[c], 1)});
      // One entry here for every two in children; explained_on_x relies on this when it reads
      // sons[k / 2].
      sons.push_back(fam.members[c].sex == 1 ? 1 : 0);
    }
    if (x && children.empty()) continue;
    const int f1 = allele_of(var, fa, 0), f2 = allele_of(var, fa, 1), m1 = allele_of(var, mo, 0),
              m2 = allele_of(var, mo, 1);
    if (!(x ? explained_on_x(K, f1, f2, m1, m2, children, sons) : explained(K, f1, f2, m1, m2, children)))
      out.push_back(static_cast<int>(i));
  }
}

std::vector<MendelError> find_mendel_errors(const Families& fam, const std::vector<Variant>& variants) {
  std::vector<std::vector<int>> by_variant(variants.size());
  for (std::size_t v = 0; v < variants.size(); ++v) unexplained_families(fam, variants[v], by_variant[v]);
  std::vector<MendelError> out;
  for (std::size_t v = 0; v < variants.size(); ++v)
    for (int i : by_variant[v]) out.push_back({i, static_cast<int>(v)});
  // The errors were added variant by variant, so the sort must be stable to keep variants
  // increasing within a family: (family, variant) pairs (2,0), (0,1), (2,1) become (0,1), (2,0),
  // (2,1).
  std::stable_sort(out.begin(), out.end(), [](const MendelError& a, const MendelError& b) { return a.family < b.family; });
  return out;
}

const char* const kMendelHeader =
    "family\tfid\tfather\tmother\toffspring\tmarker\tchrom\tpos\tfather_gt\tmother_gt\toffspring_gt\terror\n";

namespace {

// A row of mendel.tsv; the member `male`, when not -1, shown with alleles
// a1/a2 as read.
std::string report_row(const Families& fam, const Variant& v, int family, int male, int a1, int a2) {
  const Family& f = fam.families[family];
  // A male of -1 equals no member index, so a1 and a2 are then never used; with a real member both
  // must be valid allele indices, as they are not checked for missing.
  const auto gt = [&](int m) { return m == male ? v.alleles[a1] + "/" + v.alleles[a2] : genotype(v, fam.members[m]); };
  std::string ids, gts;
  for (int c : f.offspring) {
    add_to_list(ids, fam.members[c].iid);
    add_to_list(gts, gt(c));
  }
  const std::string kind = male < 0 ? "mendelian" : "heterozygous male " + fam.members[male].iid;
  return std::to_string(family + 1) + "\t" + f.fid + "\t" + fam.members[f.father].iid + "\t" +
         fam.members[f.mother].iid + "\t" + ids + "\t" + v.id + "\t" + v.chrom + "\t" + std::to_string(v.pos) + "\t" +
         gt(f.father) + "\t" + gt(f.mother) + "\t" + gts + "\t" + kind + "\n";
}

}  // namespace

std::string mendel_report_row(const Families& fam, const Variant& v, int family) {
  return report_row(fam, v, family, -1, -1, -1);
}

std::string male_call_row(const Families& fam, const Variant& v, int family, int male, int a1, int a2) {
  return report_row(fam, v, family, male, a1, a2);
}

// An existing file is replaced, and with no rows the table still has its header.
void write_mendel_rows(const std::string& file, const std::vector<std::string>& rows) {
  std::FILE* out = std::fopen(file.c_str(), "w");
  if (out == nullptr) file_error(file, "create it");
  std::fputs(kMendelHeader, out);
  for (const std::string& r : rows) std::fputs(r.c_str(), out);
  if (std::fclose(out) != 0) file_error(file, "write it");
}

}  // namespace qt::import
