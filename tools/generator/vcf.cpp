// The simulated study as VCF text.
#include <string>

#include "generator.h"

namespace qt::gen {
namespace {

// A negative allele is a missing call, written as a dot.
void append_allele(std::string& t, int allele) {
  if (allele < 0) {
    t += '.';
  } else if (allele < 10) {
    t += static_cast<char>('0' + allele);
  } else {
    t += std::to_string(allele);
  }
}

std::string chromosome_name(const Marker& m) { return m.x ? "X" : std::to_string(m.chromosome); }

}  // namespace

std::string vcf_header(const Sample& s) {
  std::string t = "##fileformat=VCFv4.2\n##source=qtshare-simulate\n";
  // A contig line is written wherever the chromosome changes, so markers of one chromosome must be
  // adjacent or its line would repeat.
  for (std::size_t m = 0; m < s.markers.size(); ++m)
    if (m == 0 || s.markers[m].chromosome != s.markers[m - 1].chromosome)
      t += "##contig=<ID=" + chromosome_name(s.markers[m]) + ">\n";
  t += "##FORMAT=<ID=GT,Number=1,Type=String,Description=\"Genotype\">\n";
  t += "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT";
  // Father, mother, then offspring, family by family: append_vcf_record writes its calls in this
  // same order, and the two must change together.
  for (const Family& f : s.families) {
    t += '\t' + std::to_string(f.father.id) + '\t' + std::to_string(f.mother.id);
    for (const Person& c : f.offspring) t += '\t' + std::to_string(c.id);
  }
  t += '\n';
  return t;
}

// m counts from 0 but the ID from m1. The record is added to the end of t and s is only read, so
// records can be built concurrently into separate strings.
void append_vcf_record(const Sample& s, std::size_t m, std::string& t) {
  const Marker& mk = s.markers[m];
  t += chromosome_name(mk) + '\t' + std::to_string(mk.position) + "\tm" + std::to_string(m + 1) + '\t' +
       allele_name(0) + '\t';
  // ALT lists alleles 1..K-1 in order, so the allele numbers serve directly as GT indexes: with
  // three alleles REF is A and ALT is C,G.
  for (int a = 1; a < mk.alleles; ++a) {
    if (a > 1) t += ',';
    t += allele_name(a);
  }
  t += "\t.\tPASS\t.\tGT";
  auto call = [&](const Person& p) {
    t += '\t';
    append_allele(t, p.call1[m]);
    t += '/';
    append_allele(t, p.call2[m]);
  };
  for (const Family& f : s.families) {
    call(f.father);
    call(f.mother);
    for (const Person& c : f.offspring) call(c);
  }
  t += '\n';
}

std::string vcf_text(const Sample& s) {
  std::string t = vcf_header(s);
  for (std::size_t m = 0; m < s.markers.size(); ++m) append_vcf_record(s, m, t);
  return t;
}

}  // namespace qt::gen
