#include "tables.h"

#include <charconv>
#include <cstdlib>

#include "plotdata.h"
#include "support/linereader.h"

namespace qt::plot {
namespace {

[[noreturn]] void bad_field(const Table& t, std::size_t row, std::size_t column, const char* what) {
  refuse(t.file + ":" + std::to_string(row + 2) + ": expected " + what + " in column " +
         std::to_string(column + 1) + ", found \"" + t.rows[row][column] + "\"");
}

}  // namespace

Table read_table(const std::string& file, const std::vector<std::string>& columns) {
  LineReader in(file);
  Table t{file, {}};
  std::string line, header;
  for (const std::string& c : columns) header += (header.empty() ? "" : "\t") + c;
  if (!in.next_line(line) || line != header)
    refuse(file + ":1: expected the header \"" + header + "\" (tab-separated)");
  std::vector<std::string> fields;
  while (in.next_line(line)) {
    if (line.empty()) continue;
    split_tabs(line, fields);
    if (fields.size() != columns.size())
      refuse(file + ":" + std::to_string(in.line()) + ": expected " + std::to_string(columns.size()) +
             " tab-separated fields, found " + std::to_string(fields.size()));
    t.rows.push_back(fields);
  }
  return t;
}

int table_int(const Table& t, std::size_t row, std::size_t column) {
  const std::string& f = t.rows[row][column];
  int value = 0;
  auto [ptr, ec] = std::from_chars(f.data(), f.data() + f.size(), value);
  if (ec != std::errc() || ptr != f.data() + f.size() || f.empty()) bad_field(t, row, column, "an integer");
  return value;
}

double table_real(const Table& t, std::size_t row, std::size_t column) {
  const std::string& f = t.rows[row][column];
  char* end = nullptr;
  const double value = std::strtod(f.c_str(), &end);
  if (f.empty() || *end != '\0') bad_field(t, row, column, "a number");
  return value;
}

}  // namespace qt::plot
