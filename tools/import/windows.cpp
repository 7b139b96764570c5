/*
 * Cuts the imported markers into overlapping windows and writes an analysis folder for each, or a
 * single folder for all markers. Marker numbers start at 1 and run on across chromosomes; they are
 * split into chromosome runs first, then into cores with flanks. Neighbouring windows are grouped,
 * the group's markers are coded together through the caller's function, and its folders are then
 * written in parallel from that one coding. The manifest is written last, so an error in a folder
 * is thrown before the manifest is opened.
 */
#include "windows.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>

#include "error.h"

namespace qt::import {
namespace {

// Zeros pad the number to the width of the count, at least 3 digits, so that names sort in window
// order: window 7 is w007 of 12 but w0007 of 1500. w must not exceed count, or the padding length
// could fall below zero.
std::string folder_name(int w, int count) {
  const int width = std::max(3, static_cast<int>(std::to_string(count).size()));
  const std::string n = std::to_string(w);
  std::string name(1, 'w');
  name.append(width - n.size(), '0');
  return name.append(n);
}

// DIR itself exists by now: the import wrote its Mendelian error report there.
void make_window_dir(const std::string& path) {
  std::error_code failed;
  // A directory that already exists gives false with no error code, so it is accepted and written
  // into.
  if (!std::filesystem::create_directory(path, failed) && failed)
    throw ImportError(path + ": cannot create the folder: " + failed.message());
}

const Variant& variant_of(const ImportResult& r, int m) { return r.variants[r.markers[m - 1].variant]; }

}  // namespace

std::vector<Window> layout_windows(const std::vector<std::pair<int, int>>& chromosomes, int W, int F) {
  std::vector<Window> out;
  for (const auto& [first, last] : chromosomes) {
    const int n = last - first + 1;
    // In 64 bits: W and F may be as large as the options allow (INT_MAX).
    const int cores = static_cast<int>((std::int64_t{n} + W - 1) / W);
    const int size = n / cores, longer = n % cores;  // the first `longer` cores have size + 1 markers
    int start = first;
    for (int c = 0; c < cores; ++c) {
      Window w;
      w.core_first = start;
      w.core_last = start + size - 1 + (c < longer ? 1 : 0);
      w.first = static_cast<int>(std::max<std::int64_t>(first, std::int64_t{w.core_first} - F));
      w.last = static_cast<int>(std::min<std::int64_t>(last, std::int64_t{w.core_last} + F));
      out.push_back(w);
      start = w.core_last + 1;
    }
  }
  return out;
}

// Only neighbours are compared, so a chromosome whose markers are not consecutive gives several
// runs.
std::vector<std::pair<int, int>> chromosome_runs(const ImportResult& r) {
  std::vector<std::pair<int, int>> runs;
  const int n = static_cast<int>(r.markers.size());
  for (int m = 1; m <= n; ++m)
    if (m == 1 || variant_of(r, m).chrom != variant_of(r, m - 1).chrom)
      runs.emplace_back(m, m);
    else
      runs.back().second = m;
  return runs;
}

std::string write_windows(const std::string& dir, const ImportResult& r, int W, int F, const Settings& s,
                          const CodeMarkers& code, std::size_t group) {
  const std::vector<std::pair<int, int>> runs = chromosome_runs(r);
  const std::vector<Window> windows = layout_windows(runs, W, F);
  write_marker_table(dir + "/markers.tsv", r, 1, static_cast<int>(r.markers.size()));
  const PedigreeLines lines = pedigree_lines(r);
  // Windows on X have their own families (no offspring of unknown sex) and
  // sexes; a group of windows never mixes X with other chromosomes.
  const auto x_window = [&](const Window& w) { return chrom_kind(variant_of(r, w.first).chrom) == ChromKind::x; };
  const bool any_x = std::any_of(windows.begin(), windows.end(), x_window);
  const PedigreeLines x_lines = any_x ? pedigree_lines(r, true) : PedigreeLines();
  std::string manifest = "window\tfolder\tchrom\tfirst\tlast\tcore_first\tcore_last\tfirst_id\tlast_id\n";
  const int count = static_cast<int>(windows.size());
  // Windows in groups whose markers are coded at once, within the memory
  // budget, and then written in parallel, each window a folder of its own.
  const std::size_t budget = std::max<std::size_t>(1, group);
  CodedMarkers autosomal(lines.starts.size()), x_coded(x_lines.starts.size());
  for (int g = 0; g < count;) {
    const bool x = x_window(windows[g]);
    // A group takes its first window whatever its span, so the loop advances even when that window
    // exceeds the budget. With windows 1-6, 3-9 and 6-10 and a budget of 9, the first two form a
    // group and the third is coded separately.
    int end = g + 1;
    while (end < count && x_window(windows[end]) == x &&
           static_cast<std::size_t>(windows[end].last - windows[g].first + 1) <= budget)
      ++end;
    const int first = windows[g].first, last = windows[end - 1].last;
    const PedigreeLines& group_lines = x ? x_lines : lines;
    CodedMarkers& coded = x ? x_coded : autosomal;
    coded.reset(first, last);
    code(first, last, group_lines, coded);
    // An exception may not leave an OpenMP loop, so each window keeps its own in its own slot,
    // without a lock. After the loop the one of the lowest window is thrown again.
    std::vector<std::exception_ptr> failed(static_cast<std::size_t>(end - g));
#pragma omp parallel for schedule(dynamic, 1)
    for (int k = g; k < end; ++k) {
      try {
        const std::string name = dir + "/" + folder_name(k + 1, count);
        make_window_dir(name);
        write_folder(name, r, group_lines, coded, windows[k].first, windows[k].last, s);
      } catch (...) {
        failed[k - g] = std::current_exception();
      }
    }
    for (const std::exception_ptr& e : failed)
      if (e) std::rethrow_exception(e);
    g = end;
  }
  for (int k = 1; k <= count; ++k) {
    const Window& w = windows[k - 1];
    manifest += std::to_string(k) + "\t" + folder_name(k, count) + "\t" + variant_of(r, w.first).chrom + "\t" +
                std::to_string(w.first) + "\t" + std::to_string(w.last) + "\t" + std::to_string(w.core_first) +
                "\t" + std::to_string(w.core_last) + "\t" + variant_of(r, w.first).id + "\t" +
                variant_of(r, w.last).id + "\n";
  }
  const std::string file = dir + "/manifest.tsv";
  std::FILE* f = std::fopen(file.c_str(), "w");
  if (f == nullptr) file_error(file, "create it");
  const bool written = std::fputs(manifest.c_str(), f) >= 0;
  // Buffered text may fail to reach the disk only at the close, so both results count; closing
  // first also releases the file after a failed write.
  if (std::fclose(f) != 0 || !written) file_error(file, "write it");
  return "wrote " + std::to_string(count) + " windows on " + std::to_string(runs.size()) +
         (runs.size() == 1 ? " chromosome" : " chromosomes") + ", cores of at most " + std::to_string(W) +
         " markers with flanks of " + std::to_string(F) + ", listed in " + file;
}

void write_one_folder(const std::string& dir, const ImportResult& r, const Settings& s, const CodeMarkers& code) {
  // The first marker's chromosome decides which pedigree lines the whole folder gets, so there
  // must be at least one marker.
  const PedigreeLines lines = pedigree_lines(r, chrom_kind(variant_of(r, 1).chrom) == ChromKind::x);
  const int n = static_cast<int>(r.markers.size());
  CodedMarkers coded(lines.starts.size());
  coded.reset(1, n);
  code(1, n, lines, coded);
  write_folder(dir, r, lines, coded, 1, n, s);
}

}  // namespace qt::import
