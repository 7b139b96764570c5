// The results collector: the p-values of finished qtshare runs, one table
// per SNP and one per window, read from each folder's output file, its
// markers.tsv, its parameters and, when qtshare wrote one, its qtshare.log.
#pragma once

#include <string>
#include <vector>

namespace qt::import {

// A permutation p-value as the tables give it.
struct TablePValue {
  std::string p;      // "%.6g" of the printed value; for a printed 0, the bound below
  bool below = false;  // qtshare printed 0: the p-value lies below p
  std::string se;     // sqrt(p(1-p)/permutations) of the printed p, "%.3g"
  double value = 0;   // the printed value, for comparisons
};

// printed: a p-value as qtshare printed it ("%f"), over `permutations`, in
// the tables' one format "%.6g".  A printed 0 becomes the bound
// 1/permutations, or the print's resolution 0.0000005 when that is larger.
TablePValue table_pvalue(const std::string& printed, long permutations);

// One finished run, the markers in the folder's order.
struct FinishedRun {
  struct Marker {
    std::string id, chrom, pos, alleles, p;  // p as qtshare printed it
    // From marker_stats.tsv when the run wrote one, else "NA": the signed
    // sharing and allele statistics, the informative families, and the name
    // (from alleles) of the allele that the allele statistic counts.
    std::string statistic = "NA", allele_statistic = "NA", informative = "NA", allele = "NA";
    std::vector<long> founder_alleles;  // founders' copies of each allele code, missing ones left out
  };
  std::vector<Marker> markers;
  std::string overall;
  long permutations = 0;
  std::string test;  // one-sided or two-sided
  bool allele_test = false;
  bool x_chromosome = false;  // run by X inheritance (qtshare --x-chromosome)
  // From qtshare.log when it has them, else "NA".
  std::string haplotypes = "NA", founder_chromosomes = "NA", phase_confident = "NA", phase_warning = "NA";
  long first_marker_line = 2;  // line of the first marker in markers.tsv
};

// Reads the run in dir; throws when it has not finished (no output file, no
// report in it, fewer p-value lines than markers, no Overall line) or when
// its files disagree.
FinishedRun read_finished_run(const std::string& dir);

// A line of a windowed import's manifest; the folder is made relative to the
// manifest's own folder.
struct ManifestWindow {
  int window = 0;
  std::string folder, chrom;
  int first = 0, last = 0, core_first = 0, core_last = 0;
  std::string first_id, last_id;
  long line = 0;  // in the manifest
};
std::vector<ManifestWindow> read_manifest(const std::string& file);

// `qtshare-import collect --out PREFIX MANIFEST | DIR...`; returns the exit status.
int run_collect(int argc, char** argv, int first);

}  // namespace qt::import
