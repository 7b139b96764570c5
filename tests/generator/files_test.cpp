// The simulated study as PLINK and VCF files, several chromosomes, the X,
// untyped and multi-allelic effect markers.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "generator.h"

namespace qt::gen {
namespace {

// Passes when the observed share lies within five binomial standard deviations of p, so count must
// come from n independent trials. With p = 0.5 and n = 6000 the margin is 5 * sqrt(0.25 / 6000),
// about 0.032.
void expect_share(double count, double n, double p, const std::string& what) {
  EXPECT_NEAR(count / n, p, 5 * std::sqrt(p * (1 - p) / n)) << what;
}

// Sets the calls but neither the trait nor the true haplotypes and origins, so the result suits
// the text and bed writers, which need calls only.
Person person(int id, int father, int mother, int sex, Haplotype call1, Haplotype call2) {
  Person p;
  p.id = id;
  p.father = father;
  p.mother = mother;
  p.sex = sex;
  p.call1 = std::move(call1);
  p.call2 = std::move(call2);
  return p;
}

// One family, a biallelic and a three-allelic marker, a missing allele.
Sample tiny() {
  Sample s;
  s.markers = {Marker{100, 2, 1, false}, Marker{250, 3, 1, false}};
  Family f;
  f.number = 1;
  // Each list runs over the markers, not over one genotype: {0, 2} and {1, 0} read downwards give
  // 0/1 at the first marker and 2/0 at the second.
  f.father = person(101, 0, 0, 1, {0, 2}, {1, 0});
  f.mother = person(102, 0, 0, 2, {1, -1}, {-1, 1});
  f.offspring.push_back(person(103, 101, 102, 2, {0, 2}, {1, 1}));
  f.offspring[0].trait = 1.5;
  s.families.push_back(f);
  return s;
}

TEST(SimulatedFiles, PlinkFilesetOfAHandWorkedFamily) {
  const Sample s = tiny();
  // Variant m1 counts allele 1: father 0/1 het (10), mother 1/- missing
  // (01), child 0/1 het (10): 10 | 01 << 2 | 10 << 4 = 0x26.  m2_1: father
  // 2/0 none (11), missing, child 2/1 one (10): 0x27.  m2_2: one copy each
  // for father and child: 0x26.
  EXPECT_EQ(bed_bytes(s), std::string("\x6c\x1b\x01\x26\x27\x26", 6));
  // A marker with k alleles becomes k - 1 rows, each setting one further allele against A, which
  // is why the three-allelic marker fills two rows at position 250.
  EXPECT_EQ(bim_text(s),
            "1\tm1\t0\t100\tC\tA\n"
            "1\tm2_1\t0\t250\tC\tA\n"
            "1\tm2_2\t0\t250\tG\tA\n");
  EXPECT_EQ(fam_text(s),
            "1 101 0 0 1 -9\n"
            "1 102 0 0 2 -9\n"
            "1 103 101 102 2 1.500000\n");
}

TEST(SimulatedFiles, BedRowsArePaddedToWholeBytes) {
  // Five people: the second byte of a row holds the fifth in its low bits
  // and zeros above it.
  Sample s = tiny();
  for (int k = 2; k <= 3; ++k) s.families[0].offspring.push_back(person(102 + k, 101, 102, 1, {1, 0}, {1, 0}));
  const std::string bed = bed_bytes(s);
  // Three header bytes, then three variant rows; five people at four to a byte need two bytes per
  // row.
  ASSERT_EQ(bed.size(), 3u + 3 * 2);
  // m1: father 10, mother 01, child 10, two sons 1/1 (00): 0x26, then 0x00.
  EXPECT_EQ(bed.substr(3, 2), std::string("\x26\x00", 2));
}

TEST(SimulatedFiles, SexesFileOfAHandWorkedFamily) { EXPECT_EQ(sexes_text(tiny()), "1 1\n1 2\n1 2\n"); }

TEST(SimulatedFiles, VcfOfAHandWorkedFamily) {
  Sample s = tiny();
  s.markers[1].chromosome = 2;
  s.markers[1].x = true;
  // Unlike the bed rows, the three-allelic marker stays one record, and a half-missing call keeps
  // its known allele (1/.) instead of becoming wholly missing. The x flag, not the chromosome
  // number 2, decides the printed name.
  EXPECT_EQ(vcf_text(s),
            "##fileformat=VCFv4.2\n##source=qtshare-simulate\n##contig=<ID=1>\n##contig=<ID=X>\n"
            "##FORMAT=<ID=GT,Number=1,Type=String,Description=\"Genotype\">\n"
            "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT\t101\t102\t103\n"
            "1\t100\tm1\tA\tC\t.\tPASS\t.\tGT\t0/1\t1/.\t0/1\n"
            "X\t250\tm2\tA\tC,G\t.\tPASS\t.\tGT\t2/0\t./1\t2/1\n");
  // The + 1 steps over the newline. If no X row existed, npos + 1 would wrap to 0 and the
  // comparison would fail on the first row rather than throw.
  EXPECT_EQ(bim_text(s).substr(bim_text(s).find("\nX\t") + 1, 7), "X\tm2_1\t");
}

TEST(SimulatedFiles, AlleleNamesAreDistinct) {
  // The names count through A, C, G, T by length: 0-3 have one letter, 4-19 two, 20-83 three, and
  // four letters start at 84. Allele 99 is 15 past 84, hence AATT.
  const std::pair<int, const char*> names[] = {{0, "A"},  {1, "C"},  {3, "T"},   {4, "AA"},
                                               {5, "AC"}, {19, "TT"}, {20, "AAA"}, {99, "AATT"}};
  for (const auto& [allele, name] : names) EXPECT_EQ(allele_name(allele), name) << allele;
}

TEST(SimulatedFiles, ChromosomesSplitEvenlyRestartAndSegregateIndependently) {
  Design d;
  d.families = 1500;
  d.offspring_min = d.offspring_max = 2;
  d.markers = 10;
  d.chromosomes = 3;
  d.spacing_jitter = 0;
  d.recombination = 0;  // no crossover within a chromosome
  const Sample s = simulate(d);
  // Ten markers over three chromosomes leave one over, which goes to the first: 4, 3 and 3.
  const int chromosome_of[] = {1, 1, 1, 1, 2, 2, 2, 3, 3, 3};
  for (int m = 0; m < 10; ++m) {
    EXPECT_EQ(s.markers[m].chromosome, chromosome_of[m]) << m;
    EXPECT_EQ(s.markers[m].position, 1000000 + 20000 * (m - (m < 4 ? 0 : m < 7 ? 4 : 7))) << m;
  }
  // Markers 4|5 and 7|8 start new chromosomes: a meiosis switches there with
  // chance 1/2, and nowhere else.
  double switches[10] = {};
  double meioses = 0;
  for (const Family& f : s.families)
    for (const Person& c : f.offspring) {
      // origin1 and origin2 tell which of the father's and the mother's two haplotypes was copied
      // at a marker, so a change between neighbours is one switch in that parent's meiosis.
      for (int m = 1; m < 10; ++m)
        switches[m] += (c.origin1[m] != c.origin1[m - 1]) + (c.origin2[m] != c.origin2[m - 1]);
      meioses += 2;
    }
  for (int m = 1; m < 10; ++m) {
    if (m == 4 || m == 7) {
      expect_share(switches[m], meioses, 0.5, "switches at the start of a chromosome");
    } else {
      EXPECT_EQ(switches[m], 0) << m;
    }
  }
}

TEST(SimulatedFiles, XFollowsTheFathersOneXAndSonsAreHemizygous) {
  Design d;
  d.families = 1000;
  d.offspring_min = d.offspring_max = 2;
  d.markers = 8;
  d.chromosomes = 2;
  d.x_chromosome = true;
  d.missing = 0.1;
  d.effect = 1000;  // the trait shows the copies: round(trait / 1000)
  // Effect markers are numbered from 1, so this one is index 5 below, on the X half of the
  // markers.
  d.effect_marker = 6;
  d.effect_allele = 0;
  const Sample s = simulate(d);
  for (int m = 0; m < 8; ++m) EXPECT_EQ(s.markers[m].x, m >= 4) << m;
  double sons = 0, children = 0, half_missing_male_x = 0;
  for (const Family& f : s.families) {
    EXPECT_EQ(f.father.sex, 1);
    EXPECT_EQ(f.mother.sex, 2);
    for (const Person& c : f.offspring) {
      ++children;
      sons += c.sex == 1;
      for (int m = 4; m < 8; ++m) {
        // The father's single X is stored in both haplotypes, so either one can stand for it.
        ASSERT_EQ(f.father.hap1[m], f.father.hap2[m]);
        ASSERT_EQ(c.hap2[m], (c.origin2[m] ? f.mother.hap2 : f.mother.hap1)[m]);
        if (c.sex == 2) {
          ASSERT_EQ(c.hap1[m], f.father.hap1[m]);
        } else {
          // A son has only the mother's X, held twice; origin1 is -1 because nothing came from the
          // father there.
          ASSERT_EQ(c.hap1[m], c.hap2[m]);
          ASSERT_EQ(c.origin1[m], -1);
          half_missing_male_x += (c.call1[m] < 0) != (c.call2[m] < 0);
        }
      }
      for (int m = 0; m < 4; ++m) ASSERT_EQ(c.hap1[m], (c.origin1[m] ? f.father.hap2 : f.father.hap1)[m]);
      // A son's X is counted once although stored twice, so he has 0 or 1 copies and a daughter 0
      // to 2. The rounding recovers them as long as the rest of the trait stays below 500 in size.
      const int copies = (c.sex == 2 && c.hap1[5] == 0) + (c.hap2[5] == 0);
      ASSERT_EQ(std::lround(c.trait / 1000), copies);
    }
  }
  expect_share(sons, children, 0.5, "sons");
  EXPECT_EQ(half_missing_male_x, 0);
}

TEST(SimulatedFiles, UntypedEffectMarkerDrivesTheTraitAndIsLeftOut) {
  Design d;
  d.families = 50;
  d.markers = 9;
  d.effect = 2;
  d.effect_marker = 5;
  const Sample typed = simulate(d);
  d.untyped = true;
  Sample untyped = simulate(d);
  drop_untyped(d, untyped);
  ASSERT_EQ(untyped.markers.size(), 8u);
  for (std::size_t i = 0; i < typed.families.size(); ++i) {
    const Person& a = typed.families[i].offspring[0];
    const Person& b = untyped.families[i].offspring[0];
    EXPECT_EQ(a.trait, b.trait);
    // Equal calls and traits show that the untyped flag leaves the random draws unchanged. Index 4
    // is the dropped marker, so later ones are compared one place further on in the typed sample.
    for (int m = 0; m < 8; ++m) ASSERT_EQ(b.call1[m], a.call1[m < 4 ? m : m + 1]);
  }
  EXPECT_EQ(untyped.markers[4].position, typed.markers[5].position);
  EXPECT_EQ(bim_text(untyped).find("\tm9\t"), std::string::npos);  // renumbered 1..8
}

TEST(SimulatedFiles, MultiAllelicEffectMarkerCarriesTheEffectOnOneAllele) {
  Design d;
  d.families = 400;
  d.markers = 5;
  d.effect_marker = 3;
  d.effect_marker_alleles = 4;
  d.effect_allele = 2;
  d.effect = 1000;
  const Sample s = simulate(d);
  EXPECT_EQ(s.markers[2].alleles, 4);
  int seen[4] = {};
  for (const Family& f : s.families) {
    const Person& c = f.offspring[0];
    ++seen[c.hap1[2]];
    ++seen[c.hap2[2]];
    ASSERT_EQ(std::lround(c.trait / 1000), (c.hap1[2] == 2) + (c.hap2[2] == 2));
  }
  // Every allele must turn up, or the trait check above would say nothing about the alleles
  // without an effect.
  for (int a = 0; a < 4; ++a) EXPECT_GT(seen[a], 0) << a;
}

TEST(SimulatedFiles, EffectAlleleOnExactlyNPoolHaplotypes) {
  for (int carriers : {1, 3}) {
    Design d;
    d.families = 2000;
    d.markers = 5;
    d.effect_marker = 3;
    d.effect_allele = 0;  // the common allele: most pool haplotypes carried it before
    d.effect_haplotypes = carriers;
    // Without mutation founders are exact copies of pool haplotypes, so the carrier share carries
    // over unchanged.
    d.mutation = 0;
    const Sample s = simulate(d);
    int in_pool = 0;
    for (const Haplotype& h : s.pool) in_pool += h[2] == 0;
    EXPECT_EQ(in_pool, carriers);
    // A founder haplotype copies a pool haplotype chosen uniformly.
    double founder = 0;
    for (const Family& f : s.families)
      for (const Person* p : {&f.father, &f.mother}) founder += (p->hap1[2] == 0) + (p->hap2[2] == 0);
    // Two parents with two haplotypes each give 8000 draws, and the 20 is the pool size the
    // expected share relies on. Three carriers mean 0.15, give or take about 0.02.
    expect_share(founder, 4.0 * d.families, carriers / 20.0, "founder haplotypes with the effect allele");
  }
}

TEST(SimulatedFiles, TheCallsAloneAreTheCallsOfTheWholeSample) {
  Design d;
  d.families = 30;
  d.offspring_max = 3;
  d.chromosomes = 2;
  d.x_chromosome = true;
  d.untyped = true;
  d.effect = 1;
  Sample whole = simulate(d);
  // The second argument leaves out the true haplotypes but must not disturb the random draws, or
  // the files compared below would differ.
  Sample calls = simulate(d, false);
  drop_untyped(d, whole);
  drop_untyped(d, calls);
  EXPECT_TRUE(calls.families[0].offspring[0].hap1.empty());
  EXPECT_EQ(bed_bytes(calls), bed_bytes(whole));
  // This text holds the offspring traits, so the effect has to be worked out even when the
  // haplotypes are not kept.
  EXPECT_EQ(fam_text(calls), fam_text(whole));
  EXPECT_EQ(pedigree_text(calls), pedigree_text(whole));
}

}  // namespace
}  // namespace qt::gen
