// Simulated families: the files qtshare reads, Mendelian inheritance with
// Haldane recombination, missing alleles, errors, allele counts and the trait.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "driver/input.h"
#include "generator.h"
#include "testutil.h"

namespace qt::gen {
namespace {

using qt::testing::ScratchDir;

// Share p of n draws lies within five binomial standard errors.
void expect_share(double count, double n, double p, const std::string& what) {
  // The tolerance narrows with the square root of n: for p = 0.05 and n = 10000 it is 5 *
  // sqrt(0.0475 / 10000), about 0.011. The count is passed as a double, so the share is not cut to
  // an integer.
  EXPECT_NEAR(count / n, p, 5 * std::sqrt(p * (1 - p) / n)) << what;
}

// With no jitter the markers sit at exact, equal steps, which lets a test compare positions as
// literal text.
Design small() {
  Design d;
  d.families = 2;
  d.markers = 3;
  d.spacing_jitter = 0;
  return d;
}

TEST(Generator, ParametersFileHasTheLabelledLayout) {
  Design d = small();
  // This text stops just before the merge flag, so each setting checked below can append its own
  // ending. The 6 individuals are 2 families of two parents and one offspring, so the text also
  // depends on the default offspring count.
  const std::string head =
      "Parameters of a simulated family-based haplotype sharing analysis\n"
      "Analysis type (2 = association test, 1 = estimation only):\n2\n"
      "Pedigree data file and output file:\npedigree.dat result.txt\n"
      "Indicator (0 = centre the trait on its mean):\n0\n"
      "Number of markers:\n3\n"
      "Marker positions (bp), 1 per marker:\n1000000 1020000 1040000\n"
      "Number of alleles at each marker:\n2 2 2\n"
      "Number of permutations:\n200\n"
      "Number of individuals in the pedigree file (2 families):\n6\n"
      "Haplotype estimation\nMarkers per block (2 to 6 is typical):\n4\n"
      "Merge rare haplotypes (1 = yes):\n";
  EXPECT_EQ(parameters_text(d, simulate(d)), head + "0\n");
  // The cut-off lines appear only when merging is on; without it the file ends at the flag.
  d.merge = true;
  d.alpha = 0.05;
  EXPECT_EQ(parameters_text(d, simulate(d)), head + "1\nRare haplotype frequency cut-off:\n0.05\n");
}

TEST(Generator, PedigreeLinesListFatherMotherThenOffspring) {
  Design d = small();
  d.offspring_min = d.offspring_max = 2;
  const std::string text = pedigree_text(simulate(d));
  EXPECT_EQ(text.substr(0, text.find('\n')), "famid id fatid motid trait m1_a m1_b m2_a m2_b m3_a m3_b");
  const char* starts[] = {"1 101 0 0 0 ", "1 102 0 0 0 ", "1 103 101 102 ", "1 104 101 102 ",
                          "2 201 0 0 0 ", "2 202 0 0 0 ", "2 203 201 202 ", "2 204 201 202 "};
  // Skips the header line, so that the loop starts on the first person.
  std::size_t at = text.find('\n') + 1;
  for (const char* start : starts) {
    const std::size_t end = text.find('\n', at);
    ASSERT_NE(end, std::string::npos);
    const std::string line = text.substr(at, end - at);
    // A reverse search from position 0 can match only there, which makes this a prefix test.
    EXPECT_EQ(line.rfind(start, 0), 0u) << line;
    int fields = 0;
    // A field is counted where a non-blank character opens the line or follows a blank, so a run
    // of blanks does not add empty fields.
    for (std::size_t i = 0; i < line.size(); ++i) fields += line[i] != ' ' && (i == 0 || line[i - 1] == ' ');
    EXPECT_EQ(fields, 5 + 2 * 3) << line;
    at = end + 1;
  }
  // Holds only if the eighth person's line is the last one and ends in a newline.
  EXPECT_EQ(at, text.size());
}

// A round trip: what simulate() drew is written to a folder, read back through the program's own
// reader and compared with the sample in memory. The settings mix several allele counts, missing
// calls, merging and unequal family sizes, so that these all pass through the files.
TEST(Generator, TheRunsReaderTakesTheFolderAsWritten) {
  Design d;
  d.families = 30;
  d.offspring_max = 3;
  d.markers = 25;
  d.multiallelic_share = 0.3;
  d.missing = 0.05;
  d.merge = true;
  d.alpha = 0.02;
  d.block = 3;
  d.permutations = 77;
  const Sample s = simulate(d);
  ScratchDir dir;
  // An empty string means success. The assertion stops the test here because everything after it
  // reads these files.
  ASSERT_EQ(write_folder(dir.path() + "/run", d, s), "");
  RunParameters r;
  PedigreeSource source = read_parameters(r, dir.path() + "/run/parameters");
  EXPECT_EQ(source.name, "pedigree.dat");
  EXPECT_EQ(r.output, "result.txt");
  EXPECT_EQ(source.nindiv, s.individuals());
  EXPECT_EQ(r.FT, 2);
  EXPECT_EQ(r.Indicator, 0);
  EXPECT_EQ(r.permu, 77);
  EXPECT_EQ(r.block, 3);
  EXPECT_EQ(r.INDM, 1);
  EXPECT_EQ(r.alpha, 0.02);
  ASSERT_EQ(r.nmarker, 25);
  // The reader's arrays count from 1 and the sample's vectors from 0, hence the m - 1 here and the
  // i - 1 and k - 1 below.
  for (int m = 1; m <= r.nmarker; ++m) {
    EXPECT_EQ(r.numall[m], s.markers[m - 1].alleles);
    // The reader keeps positions in units of 100000 bp, so 1020000 becomes 10.2.
    EXPECT_EQ(r.mdist[m], s.markers[m - 1].position / 100000.0);
  }
  // The parameters file names the pedigree without a folder, so the path has to be put in front
  // before the file can be opened.
  source.name = dir.path() + "/run/" + source.name;
  const qt::Sample got = read_pedigree(source, r);
  ASSERT_EQ(got.families, 30);
  for (int i = 1; i <= got.families; ++i) {
    const Family& f = s.families[i - 1];
    // Must stop on a mismatch, since numch bounds the index into f.offspring below.
    ASSERT_EQ(got.numch[i], static_cast<int>(f.offspring.size()));
    for (int m = 1; m <= r.nmarker; ++m) {
      EXPECT_EQ(got.father1[i][m], f.father.call1[m - 1]);
      EXPECT_EQ(got.father2[i][m], f.father.call2[m - 1]);
      EXPECT_EQ(got.mother1[i][m], f.mother.call1[m - 1]);
      EXPECT_EQ(got.mother2[i][m], f.mother.call2[m - 1]);
    }
    for (int k = 1; k <= got.numch[i]; ++k) {
      // The tolerance is half a unit in the sixth decimal, the most that rounding to six decimals
      // can change a trait.
      EXPECT_NEAR(got.y[i][k], f.offspring[k - 1].trait, 5e-7);
      for (int m = 1; m <= r.nmarker; ++m) {
        EXPECT_EQ(got.child1[i][k][m], f.offspring[k - 1].call1[m - 1]);
        EXPECT_EQ(got.child2[i][k][m], f.offspring[k - 1].call2[m - 1]);
      }
    }
  }
}

TEST(Generator, OffspringCopyEachMarkerFromOneParentalHaplotype) {
  for (double rate : {0.0, 1.0, 1000.0}) {
    Design d;
    d.families = 50;
    d.offspring_max = 4;
    d.multiallelic_share = 0.5;
    d.recombination = rate;
    const Sample s = simulate(d);
    int switches = 0;
    for (const Family& f : s.families)
      for (const Person& c : f.offspring)
        for (std::size_t m = 0; m < s.markers.size(); ++m) {
          // origin1 tells which of the father's two haplotypes the allele came from, 0 for hap1
          // and 1 for hap2; origin2 does the same for the mother. Comparing the true haplotypes
          // keeps missing calls out of this check.
          ASSERT_EQ(c.hap1[m], (c.origin1[m] ? f.father.hap2 : f.father.hap1)[m]);
          ASSERT_EQ(c.hap2[m], (c.origin2[m] ? f.mother.hap2 : f.mother.hap1)[m]);
          // A change of origin between neighbouring markers is a crossover; the first marker has
          // no neighbour before it.
          if (m > 0) switches += (c.origin1[m] != c.origin1[m - 1]) + (c.origin2[m] != c.origin2[m - 1]);
          for (const auto* call : {&c.call1, &c.call2}) {
            const int a = (*call)[m];
            // A call is either missing (-1) or the true allele, which holds because this design
            // asks for no genotyping errors.
            ASSERT_TRUE(a == -1 || a == (call == &c.call1 ? c.hap1 : c.hap2)[m]);
          }
        }
    // Tests both directions: a rate of 0 must give no switch at all, and each positive rate at
    // least one.
    EXPECT_EQ(switches > 0, rate > 0) << "rate " << rate;
  }
}

TEST(Generator, RecombinationFractionFollowsHaldane) {
  // Two markers 10 Mb apart at 1 cM per Mb: 0.1 Morgan, so a recombination
  // fraction of (1 - exp(-0.2)) / 2 = 0.0906346.
  Design d;
  d.families = 2000;
  d.offspring_min = d.offspring_max = 5;
  d.markers = 2;
  d.spacing = 10e6;
  d.spacing_jitter = 0;
  d.recombination = 1;
  const Sample s = simulate(d);
  int recombinants = 0, meioses = 0;
  for (const Family& f : s.families)
    for (const Person& c : f.offspring) {
      recombinants += (c.origin1[0] != c.origin1[1]) + (c.origin2[0] != c.origin2[1]);
      // Each offspring stands for two meioses, one per parent, so there are 2000 * 5 * 2 = 20000
      // of them and the tolerance is about 0.010.
      meioses += 2;
    }
  expect_share(recombinants, meioses, 0.0906346, "recombinants");
}

TEST(Generator, MissingAllelesAloneOrInPairs) {
  for (MissingMode mode : {MissingMode::per_allele, MissingMode::per_genotype}) {
    Design d;
    d.families = 400;
    d.missing = 0.1;
    d.missing_mode = mode;
    const Sample s = simulate(d);
    double missing = 0, alleles = 0, half = 0;
    auto count = [&](const Person& p) {
      for (std::size_t m = 0; m < p.call1.size(); ++m) {
        missing += (p.call1[m] < 0) + (p.call2[m] < 0);
        // Counts genotypes with exactly one of the two alleles missing, the feature that tells the
        // two modes apart.
        half += (p.call1[m] < 0) != (p.call2[m] < 0);
        alleles += 2;
      }
    };
    for (const Family& f : s.families) {
      count(f.father);
      count(f.mother);
      for (const Person& c : f.offspring) count(c);
    }
    if (mode == MissingMode::per_allele) {
      expect_share(missing, alleles, 0.1, "missing alleles");
      EXPECT_GT(half, 0);
    } else {
      // Here the independent draw is the genotype, not the allele. Halving both numbers keeps the
      // standard error right; counting alleles would make the tolerance too narrow by a factor of
      // sqrt(2).
      expect_share(missing / 2, alleles / 2, 0.1, "missing genotypes");
      EXPECT_EQ(half, 0);
    }
  }
}

TEST(Generator, GenotypingErrorsReplaceCalledAlleles) {
  Design d;
  d.families = 400;
  // With nothing missing, each call has to be a valid allele index, and any difference from the
  // haplotype is an error.
  d.missing = 0;
  d.errors = 0.05;
  d.multiallelic_share = 0.5;
  const Sample s = simulate(d);
  double wrong = 0, alleles = 0;
  auto count = [&](const Person& p) {
    for (std::size_t m = 0; m < p.call1.size(); ++m) {
      for (int a : {p.call1[m], p.call2[m]}) {
        ASSERT_GE(a, 0);
        ASSERT_LT(a, s.markers[m].alleles);
      }
      // The share matches the rate only if an error always changes the allele. Were the
      // replacement drawn from both alleles of a biallelic marker, half the errors would go unseen
      // and the share there would be 0.025.
      wrong += (p.call1[m] != p.hap1[m]) + (p.call2[m] != p.hap2[m]);
      alleles += 2;
    }
  };
  for (const Family& f : s.families) {
    count(f.father);
    count(f.mother);
    for (const Person& c : f.offspring) count(c);
  }
  expect_share(wrong, alleles, 0.05, "wrong calls");
}

TEST(Generator, MapSpacingAndAlleleCounts) {
  Design d;
  d.markers = 3000;
  d.spacing = 1000;
  d.spacing_jitter = 0.5;
  d.multiallelic_share = 0.4;
  d.max_alleles = 5;
  const std::vector<Marker> map = make_map(d);
  EXPECT_EQ(map[0].position, 1000000);
  double multi = 0, by_count[6] = {};
  for (std::size_t m = 0; m < map.size(); ++m) {
    if (m > 0) {
      // A jitter of 0.5 lets a gap vary by half the spacing either way: 1000 - 500 to 1000 + 500.
      EXPECT_GE(map[m].position - map[m - 1].position, 500);
      EXPECT_LE(map[m].position - map[m - 1].position, 1500);
    }
    ASSERT_GE(map[m].alleles, 2);
    ASSERT_LE(map[m].alleles, 5);
    multi += map[m].alleles > 2;
    ++by_count[map[m].alleles];
  }
  expect_share(multi, map.size(), 0.4, "multi-allelic markers");
  // Among the multi-allelic markers the counts 3, 4 and 5 are equally likely, so the number of
  // draws is multi, not the whole map.
  for (int k = 3; k <= 5; ++k) expect_share(by_count[k], multi, 1.0 / 3, "alleles " + std::to_string(k));
  const double mean_gap = static_cast<double>(map.back().position - map.front().position) / (map.size() - 1);
  // A uniform gap 1000 bp wide has standard deviation 1000 / sqrt(12). Over 2999 gaps, five
  // standard errors of the mean come to about 26 bp.
  EXPECT_NEAR(mean_gap, 1000, 5 * 1000 / std::sqrt(12.0 * (map.size() - 1)));
}

TEST(Generator, FoundersAreMosaicsOfThePool) {
  // One pool haplotype: every founder haplotype is a copy of it, or, with
  // every allele mutated at biallelic markers, its complement.
  struct Case {
    double mutation;
    int flip;
  };
  for (const Case c : {Case{0, 0}, Case{1, 1}}) {
    Design d;
    d.families = 20;
    d.pool = 1;
    d.mutation = c.mutation;
    const Sample s = simulate(d);
    for (const Family& f : s.families)
      for (const Person* p : {&f.father, &f.mother})
        for (std::size_t m = 0; m < s.markers.size(); ++m) {
          // Exclusive or with 1 swaps alleles 0 and 1, and with 0 leaves them alone, so one
          // expression covers both cases.
          ASSERT_EQ(p->hap1[m], s.pool[0][m] ^ c.flip);
          ASSERT_EQ(p->hap2[m], s.pool[0][m] ^ c.flip);
        }
  }
}

// Both samples come from the same seed and differ only in the effect, so the noise cancels in
// their difference and the effect can be checked almost exactly.
TEST(Generator, TraitIsEffectTimesCopiesPlusNoise) {
  Design d;
  d.families = 3000;
  d.effect_marker = 7;
  const Sample null = simulate(d);
  d.effect = 0.7;
  const Sample alt = simulate(d);
  double sum = 0, squares = 0, n = 0;
  for (std::size_t i = 0; i < null.families.size(); ++i) {
    const Person& a = alt.families[i].offspring[0];
    const Person& z = null.families[i].offspring[0];
    // Equal calls show that the effect size does not disturb the random draws, without which the
    // subtraction below would mean nothing.
    ASSERT_EQ(a.call1, z.call1);
    ASSERT_EQ(a.call2, z.call2);
    // effect_marker counts from 1, so marker 7 is index 6. Copies are taken from the true
    // haplotypes, not the calls; two copies add 1.4 to the trait.
    const int copies = (z.hap1[6] == 1) + (z.hap2[6] == 1);
    EXPECT_NEAR(a.trait - z.trait, 0.7 * copies, 1e-12);
    sum += z.trait;
    squares += z.trait * z.trait;
    ++n;
  }
  EXPECT_NEAR(sum / n, 0, 5 / std::sqrt(n));
  // The variance of a normal sample has standard error sqrt(2 / n), which gives a tolerance of
  // about 0.13 for 3000 offspring. n is a double, so 2 / n is not an integer division.
  EXPECT_NEAR(squares / n - (sum / n) * (sum / n), 1, 5 * std::sqrt(2 / n));
}

TEST(Generator, OffspringCountsSpanTheRange) {
  Design d;
  d.families = 3000;
  d.offspring_min = 1;
  d.offspring_max = 3;
  const Sample s = simulate(d);
  double by_count[4] = {};
  int members = 0;
  for (const Family& f : s.families) {
    ASSERT_GE(f.offspring.size(), 1u);
    ASSERT_LE(f.offspring.size(), 3u);
    ++by_count[f.offspring.size()];
    // The 2 are the parents, who count as individuals too.
    members += 2 + static_cast<int>(f.offspring.size());
  }
  for (int k = 1; k <= 3; ++k) expect_share(by_count[k], 3000, 1.0 / 3, "families of " + std::to_string(k));
  EXPECT_EQ(s.individuals(), members);
}

TEST(Generator, SameSeedSameFilesOtherSeedOtherData) {
  Design d;
  d.families = 40;
  d.offspring_max = 3;
  const std::string pedigree = pedigree_text(simulate(d));
  const std::string parameters = parameters_text(d, simulate(d));
  EXPECT_EQ(pedigree_text(simulate(d)), pedigree);
  EXPECT_EQ(parameters_text(d, simulate(d)), parameters);
  // Only the seed changes, so any difference in the files comes from the random draws.
  d.seed = 2;
  EXPECT_NE(pedigree_text(simulate(d)), pedigree);
  EXPECT_NE(parameters_text(d, simulate(d)), parameters);  // positions differ
}

TEST(Generator, CheckNamesWhatIsWrong) {
  // The unchanged design passes, so each message below is caused by that case's own change.
  EXPECT_EQ(check(Design{}), "");
  struct Case {
    void (*change)(Design&);
    const char* words;
  };
  const Case cases[] = {
      {[](Design& d) { d.families = 0; }, "number of families"},
      {[](Design& d) { d.offspring_min = 0; }, "smallest offspring count"},
      {[](Design& d) { d.offspring_max = 0; }, "largest offspring count"},
      {[](Design& d) { d.missing = 1.5; }, "missing rate"},
      {[](Design& d) { d.effect_marker = 21; }, "effect marker"},
      {[](Design& d) { d.effect_allele = 2; }, "not an allele of marker 1"},
      {[](Design& d) { d.result_file = "a b"; }, "result file name"},
      {[](Design& d) { d.result_file = d.pedigree_file; }, "different names"},
      {[](Design& d) {
         // 100 alleles at each of 8 markers make 100^8 = 10^16 haplotypes, far more than the
         // roughly 4.3 * 10^9 values of 32 bits.
         d.multiallelic_share = 1;
         d.max_alleles = 100;
         d.block = 8;
       },
       "32-bit haplotype code"},
      {[](Design& d) { d.chromosomes = 23; }, "number of chromosomes must be between 1 and 22"},
      {[](Design& d) {
         d.chromosomes = 24;
         d.x_chromosome = true;
       },
       "number of chromosomes with an X must be between 1 and 23"},
      {[](Design& d) {
         d.markers = 3;
         d.chromosomes = 4;
       },
       "fewer markers (3) than chromosomes (4)"},
      {[](Design& d) { d.effect_marker_alleles = 1; }, "effect marker's allele count"},
      {[](Design& d) { d.effect_haplotypes = d.pool; }, "haplotypes with the effect allele must be between 0 and 19"},
      {[](Design& d) {
         d.x_chromosome = true;
         d.result_file = "x_sexes.txt";
       },
       "must not be named x_sexes.txt"},
      {[](Design& d) {
         // Alleles count from 0, so a marker with 3 alleles has 0, 1 and 2, and 3 is the first one
         // out of range.
         d.effect_marker_alleles = 3;
         d.effect_allele = 3;
       },
       "not an allele of marker 1, which has 3 alleles"},
      {[](Design& d) {
         d.markers = 1;
         d.untyped = true;
       },
       "needs at least one other marker"},
      {[](Design& d) {
         // Four markers over four chromosomes leave one on each, so making marker 2 untyped would
         // empty chromosome 2.
         d.markers = 4;
         d.chromosomes = 4;
         d.effect_marker = 2;
         d.untyped = true;
       },
       "only marker of chromosome 2"},
  };
  for (const Case& c : cases) {
    Design d;
    c.change(d);
    EXPECT_NE(check(d).find(c.words), std::string::npos) << c.words << ": " << check(d);
  }
}

TEST(Generator, CheckTakesTheNewSettingsAtTheirLimits) {
  Design d;
  d.markers = 46;  // 2 or 3 per chromosome: the untyped marker 1 leaves chromosome 1 one
  d.chromosomes = 22;
  d.effect_marker_alleles = 100;
  // The highest allele of 100, counting from 0. With blocks of 2 there are 100^2 = 10000
  // haplotypes, which fit the code easily.
  d.effect_allele = 99;
  d.block = 2;
  d.untyped = true;
  EXPECT_EQ(check(d), "");
  // The X raises the limit by one. The 46 markers now come to exactly 2 per chromosome, so
  // chromosome 1 still keeps one typed marker.
  d.chromosomes = 23;
  d.x_chromosome = true;
  EXPECT_EQ(check(d), "");
}

}  // namespace
}  // namespace qt::gen
