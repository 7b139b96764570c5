// The test stage: the haplotype-sharing association test with sign-flip
// permutations, and with --allele-test the allele test on the same flips.
#pragma once

#include <vector>

#include "association/marker_map.h"
#include "association/permutation.h"
#include "association/uniform_stream.h"
#include "haplotype/sample.h"
#include "support/onebased.h"

namespace qt {

// What the test saw at every marker ([p - 1], p = 1..npoint).
struct MarkerStatistics {
  bool allele_test = false;
  // Observed statistics, signed (allele empty without the allele test); at a
  // marker of three or more alleles, allele is the statistic of its allele
  // largest in size.
  std::vector<double> sharing, allele;
  std::vector<double> sharing_p, allele_p;  // each statistic's own p-value over the permutations done
  // The allele whose transmitted-minus-untransmitted count the allele
  // statistic is, by its code in the pedigree file: 1 at a biallelic marker
  // (alleles 0 and 1), at a marker of three or more alleles the allele of
  // the largest statistic in size, the lowest code of those that tie; -1
  // where the allele statistic is 0 (then every allele's is: none stands
  // out and there is no direction to read).  Empty without the allele test.
  std::vector<int> allele_code;
  std::vector<int> informative;             // families with a nonzero paternal or maternal sharing component
};

// Tests the resolved sample on the map's analysis points with
// options.permu permutations drawn from `random` (its states left after the
// last permutation done): fills pvalue[1..npoint] with the per-point
// p-values, returns the overall p-value of the largest statistic and the
// permutations done, and keeps the per-marker statistics in `stats`.  With
// allele_test, the allele statistics are tested on the same sign flips, and
// pvalue and the overall p-value are those of the largest of each marker's
// statistics (the sharing one as options say, the allele ones, one per
// allele at a marker of three or more alleles, always by their size), and
// of the largest over the markers.  Without it, pvalue and
// the outcome are those of certified_test on the sample's roles, bit for
// bit.
PermutationOutcome test_association(const Sample& s, const MarkerMap& map, DRow pvalue,
                                    const PermutationOptions& options, UniformStream& random, bool allele_test,
                                    MarkerStatistics& stats);

}  // namespace qt
