// The method's own messages, byte for byte, spelling included ("ffamily",
// "minmum", "more an"): the whole-run (conformance) cases freeze them, with
// standard output, the output file and mergerare.txt, so they are written
// here once and every stage prints them from here.  Change none of them; a
// new message goes elsewhere, in the program's own "PROGRAM: ..." form.
#pragma once

#include <cstdio>
#include <string>

namespace qt::frozen {

// The final prompt of every run, before it waits for Enter.
inline constexpr const char* kDonePrompt = "DONE\n Press Enter to continue\n";

// An allocation that failed (support/onebased.cpp): the head and the tail
// around the allocator's own text, each on its line.
inline constexpr const char* kAllocationHead = "Numerical Recipes run-time error...\n";
inline constexpr const char* kAllocationTail = "...now exiting to system...\n";

// The index sort's stack grew past its first size (it goes on with a larger
// one).
inline constexpr const char* kSortStack = "NSTACK too small in Quicksort\n";

// An input file that cannot be opened: "parameters" or the pedigree data
// file as named in it.
inline std::string cannot_open(const std::string& file) {
  return "can't open the file " + file + " for reading in current directory\n";
}

// A block's EM that has not converged after `iterations` iterations.
inline std::string em_not_converged(int iterations) {
  char text[64];
  std::snprintf(text, sizeof text, "*WARNING* EM DOES NOT CONVERGE AFTER %d ITERATIONS\n", iterations);
  return text;
}

// Family `family` admits no parental genotypes at global marker `marker` of
// block `block`: the run stops.
inline std::string typing_error_at(int block, int family, int marker) {
  char text[96];
  std::snprintf(text, sizeof text, "ii=%d there is a typing error in %dth family %dth marker\n", block, family,
                marker);
  return text;
}

// Family `family` of block `block` kept no configuration (never happens).
inline std::string typing_error(int block, int family) {
  char text[64];
  std::snprintf(text, sizeof text, "ii=%d i=%d there is a typing error\n", block, family);
  return text;
}

// Configuration `cfg` of family `family` does not fit its father's
// (father) or mother's genotypes; with a block and a tag from the block's
// own check, without them from the filter's.
inline std::string parent_mismatch(int block, const char* tag, int family, int cfg, bool father) {
  char text[128];
  std::snprintf(text, sizeof text, "ii=%d %s in %dth %cfamily %dth com\n", block, tag, family, father ? 'f' : 'm',
                cfg);
  return text;
}
inline std::string parent_mismatch(int family, int cfg, bool father) {
  char text[96];
  std::snprintf(text, sizeof text, "error in %dth %cfamily %dth com\n", family, father ? 'f' : 'm', cfg);
  return text;
}

// Every haplotype is rarer than the cut-off alpha: merging stops the run.
inline std::string no_common_haplotype(double alpha) {
  char text[160];
  std::snprintf(text, sizeof text,
                "no haplotype with frequencies more an %f\n The minmum haplotype frequency cut-off should be increased\n",
                alpha);
  return text;
}

}  // namespace qt::frozen
