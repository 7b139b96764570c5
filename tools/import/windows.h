// Genome-wide imports in windows: each window reports a core of consecutive
// markers and is analysed with flanks of context markers on either side, so
// that every marker is reported by exactly one window.  A window never
// crosses a chromosome.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "folder.h"

namespace qt::import {

struct Window {
  int first = 0, last = 0;            // the analysed markers, numbers 1..n, inclusive
  int core_first = 0, core_last = 0;  // the markers the window reports
};

// Chromosomes as runs [first, last] of consecutive marker numbers, in order.
// Each chromosome of n markers is cut into ceil(n / W) cores of as equal a
// size as possible (the longer ones first, none longer than W), so no core
// is left with a remnant of one or two markers.  A window is its core with
// up to F markers of the same chromosome added on each side: at the ends of
// a chromosome the flank is cut short.  A chromosome of at most W markers is
// one window with no flanks.
std::vector<Window> layout_windows(const std::vector<std::pair<int, int>>& chromosomes, int W, int F);

// The runs of consecutive markers that share a chromosome.
std::vector<std::pair<int, int>> chromosome_runs(const ImportResult& r);

// Writes DIR/markers.tsv with every marker, one folder per window (w001,
// w002, ...) and DIR/manifest.tsv:
//   window folder chrom first last core_first core_last first_id last_id
// where first, last and the core index DIR/markers.tsv.  Returns a line for
// the log.
//
// code(first, last, lines, coded) codes markers first..last into coded;
// markers are coded a group of windows at a time, spanning at most `group`
// markers (or one window), and each group's windows are written in
// parallel.  The folders are the same for any group size.
using CodeMarkers = std::function<void(int first, int last, const PedigreeLines& lines, CodedMarkers& coded)>;
std::string write_windows(const std::string& dir, const ImportResult& r, int W, int F, const Settings& s,
                          const CodeMarkers& code, std::size_t group);

// Writes the one analysis folder DIR of all markers (coded all at once).
void write_one_folder(const std::string& dir, const ImportResult& r, const Settings& s, const CodeMarkers& code);

}  // namespace qt::import
