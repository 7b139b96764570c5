// qtshare: haplotype estimation, phase resolution, rare-haplotype merging and
// the haplotype-sharing test of a quantitative trait in nuclear families.
// One run in the working directory, driven by its "parameters" file.
#include "driver/run.h"

int main() { return qt::run(); }
