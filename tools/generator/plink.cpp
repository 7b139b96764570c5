// The simulated study as a PLINK 1 binary fileset.
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "generator.h"
#include "support/staged_output.h"

namespace qt::gen {
namespace {

template <class Visit>
void for_each_person(const Sample& s, Visit visit) {
  for (const Family& f : s.families) {
    visit(f, f.father, false);
    visit(f, f.mother, false);
    for (const Person& c : f.offspring) visit(f, c, true);
  }
}

std::string chromosome_name(const Marker& m) { return m.x ? "X" : std::to_string(m.chromosome); }

std::string marker_name(std::size_t m, int allele, int alleles) {
  std::string name = "m" + std::to_string(m + 1);
  if (alleles > 2) name += "_" + std::to_string(allele);
  return name;
}

}  // namespace

std::string allele_name(int allele) {
  // Bijective base 4 over ACGT: A C G T AA AC ... TT AAA ...
  static const char bases[] = "ACGT";
  std::string name;
  for (int n = allele + 1; n > 0; n = (n - 1) / 4) name.insert(name.begin(), bases[(n - 1) % 4]);
  return name;
}

// One variant per allele 1..K-1 of each marker; A1 (column 5) is that allele
// and A2 allele 0.  .bed codes per person: 00 two copies of A1, 10 one,
// 11 none, 01 missing; four people to a byte from the low bits up.
std::string bed_bytes(const Sample& s) {
  std::vector<const Person*> people;
  for_each_person(s, [&people](const Family&, const Person& p, bool) { people.push_back(&p); });
  const std::size_t row = (people.size() + 3) / 4;
  std::vector<std::pair<std::size_t, int>> variants;  // (marker, counted allele)
  for (std::size_t m = 0; m < s.markers.size(); ++m)
    for (int a = 1; a < s.markers[m].alleles; ++a) variants.emplace_back(m, a);
  std::string bed(3 + variants.size() * row, '\0');
  bed[0] = 0x6c;
  bed[1] = 0x1b;
  bed[2] = 0x01;
  // Each variant fills its own row, so the rows are made side by side.
#pragma omp parallel for schedule(dynamic, 64)
  for (std::size_t v = 0; v < variants.size(); ++v) {
    const auto [m, a] = variants[v];
    char* out = bed.data() + 3 + v * row;
    for (std::size_t k = 0; k < people.size(); ++k) {
      const int a1 = people[k]->call1[m], a2 = people[k]->call2[m];
      int code = 1;
      if (a1 >= 0 && a2 >= 0) {
        const int copies = (a1 == a) + (a2 == a);
        code = copies == 2 ? 0 : copies == 1 ? 2 : 3;
      }
      out[k / 4] = static_cast<char>(static_cast<unsigned char>(out[k / 4]) | (code << (2 * (k % 4))));
    }
  }
  return bed;
}

std::string bim_text(const Sample& s) {
  std::string t;
  for (std::size_t m = 0; m < s.markers.size(); ++m) {
    const Marker& mk = s.markers[m];
    for (int a = 1; a < mk.alleles; ++a)
      t += chromosome_name(mk) + '\t' + marker_name(m, a, mk.alleles) + "\t0\t" + std::to_string(mk.position) + '\t' +
           allele_name(a) + '\t' + allele_name(0) + '\n';
  }
  return t;
}

std::string fam_text(const Sample& s) {
  std::string t;
  for_each_person(s, [&t](const Family& f, const Person& p, bool offspring) {
    char trait[32];
    std::snprintf(trait, sizeof trait, "%.6f", p.trait);
    t += std::to_string(f.number) + ' ' + std::to_string(p.id) + ' ' + std::to_string(p.father) + ' ' +
         std::to_string(p.mother) + ' ' + std::to_string(p.sex) + ' ' + (offspring ? trait : "-9") + '\n';
  });
  return t;
}

std::string write_plink(const std::string& prefix, const Sample& s) {
  const std::filesystem::path parent = std::filesystem::path(prefix).parent_path();
  std::error_code ec;
  if (!parent.empty()) std::filesystem::create_directories(parent, ec);
  if (ec) return "cannot create the folder " + parent.string() + ": " + ec.message();
  // The .bed last: a fileset whose .bed is in place is complete.
  const FileWriteFailure failed =
      write_whole_files({{prefix + ".fam", fam_text(s)}, {prefix + ".bim", bim_text(s)}, {prefix + ".bed", bed_bytes(s)}});
  return failed ? failed.message() : "";
}

}  // namespace qt::gen
