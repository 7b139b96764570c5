// The per-marker statistics file (--marker-stats FILE): the signed
// statistics, so that the direction of an effect is visible, the families
// that inform each marker, and each statistic's own p-value.
#pragma once

#include <string>

#include "association/test_stage.h"

namespace qt {

// Ends the run with a message when FILE would overwrite one of the run's
// inputs or another of its outputs (the output file, the pedigree data
// file `data`, parameters, mergerare.txt, qtshare.log) or names a folder.
void refuse_marker_stats_file(const std::string& file, const std::string& data, const std::string& output);

// Writes FILE, staged as the other outputs: the header line
// "marker sharing_statistic allele_statistic informative_families sharing_p
// allele_p allele" (tab-separated), then one row per marker, statistics and
// p-values printed %.6g, `allele` the code of the allele that the allele
// statistic counts; the allele columns NA without the allele test, and
// `allele` NA too where the allele statistic is 0.
void write_marker_stats(const std::string& file, const MarkerStatistics& stats);

}  // namespace qt
