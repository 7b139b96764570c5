/*
 * Holds a whole tab-separated table in memory and hands out its fields as views into that text,
 * which must stay in place while they are used. The constructor finds the header and maps each
 * wanted column to its position in a row. Callers then call next() before reading, because until
 * then the current fields are the header's own. Conversions must use up the whole field; otherwise
 * they end in a refusal that names the file, line and column.
 */
#include "tables.h"

#include <charconv>
#include <cmath>

#include "plotdata.h"
#include "support/linereader.h"
#include "support/message.h"

namespace qt::plot {
namespace {

// Empty fields count: two tabs in a row enclose one, and a tab at the end of the line adds an
// empty last field.
void split(std::string_view line, std::vector<std::string_view>& fields) {
  fields.clear();
  std::size_t at = 0;
  for (;;) {
    const std::size_t tab = line.find('\t', at);
    fields.push_back(line.substr(at, tab == std::string_view::npos ? std::string_view::npos : tab - at));
    if (tab == std::string_view::npos) return;
    at = tab + 1;
  }
}

}  // namespace

TableReader::TableReader(const std::string& file, std::vector<std::string> columns)
    : file_(file), content_(read_whole_file(file)), columns_(std::move(columns)) {
  std::string_view header;
  for (;;) {
    if (!take_line(header)) refuse(file_ + ": no header row (the column names, tab-separated)");
    // Only lines before the header are skipped for a leading '#'; next() takes such a line as a
    // row.
    if (!header.empty() && header.front() != '#') break;
  }
  split(header, fields_);
  width_ = fields_.size();
  for (const std::string& name : columns_) {
    std::size_t k = 0;
    while (k < fields_.size() && fields_[k] != name) ++k;
    if (k == fields_.size())
      refuse(expected_at(file_, line_, "a column named \"" + name + "\" in the header row", quoted(header)));
    index_.push_back(k);
  }
}

bool TableReader::take_line(std::string_view& line) {
  if (at_ >= content_.size()) return false;
  std::size_t end = content_.find('\n', at_);
  if (end == std::string::npos) end = content_.size();
  line = std::string_view(content_.data() + at_, end - at_);
  // One past the line end, so a final newline adds no empty last line, and a last line without one
  // still ends the loop.
  at_ = end + 1;
  ++line_;
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return true;
}

bool TableReader::next() {
  std::string_view line;
  while (take_line(line)) {
    if (line.empty()) continue;
    split(line, fields_);
    if (fields_.size() < width_)
      refuse(expected_at(file_, line_, std::to_string(width_) + " tab-separated fields, as the header row",
                         std::to_string(fields_.size())));
    return true;
  }
  return false;
}

void TableReader::bad(std::size_t column, const std::string& what) const {
  refuse(expected_at(file_, line_, what + " in column " + columns_[column], quoted(field(column))));
}

long long TableReader::whole(std::size_t column, long long lowest, long long highest) const {
  const std::string_view f = field(column);
  long long value = 0;
  const auto [end, ec] = std::from_chars(f.data(), f.data() + f.size(), value);
  if (f.empty() || ec != std::errc() || end != f.data() + f.size() || value < lowest || value > highest)
    bad(column, "a whole number from " + std::to_string(lowest) + " to " + std::to_string(highest));
  return value;
}

double TableReader::real(std::size_t column) const {
  const std::string_view f = field(column);
  double value = 0;
  const auto [end, ec] = std::from_chars(f.data(), f.data() + f.size(), value);
  if (f.empty() || ec != std::errc() || end != f.data() + f.size() || !std::isfinite(value))
    bad(column, "a finite number");
  return value;
}

double TableReader::p_value(std::size_t column) const {
  const std::string_view f = field(column);
  double value = 0;
  const auto [end, ec] = std::from_chars(f.data(), f.data() + f.size(), value);
  // Written as a negated range because every comparison with NaN is false, so a field "nan", which
  // from_chars accepts, is refused.
  if (f.empty() || ec != std::errc() || end != f.data() + f.size() || !(value >= 0 && value <= 1))
    bad(column, "a p-value from 0 to 1");
  return value;
}

}  // namespace qt::plot
