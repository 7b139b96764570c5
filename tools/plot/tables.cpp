#include "tables.h"

#include <charconv>
#include <cstdlib>
#include <fstream>

#include "plotdata.h"

namespace qt::plot {
namespace {

std::vector<std::string> split_tabs(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t at = 0;
  for (;;) {
    const std::size_t tab = line.find('\t', at);
    fields.push_back(line.substr(at, tab == std::string::npos ? std::string::npos : tab - at));
    if (tab == std::string::npos) return fields;
    at = tab + 1;
  }
}

[[noreturn]] void bad_field(const Table& t, std::size_t row, std::size_t column, const char* what) {
  refuse(t.file + ":" + std::to_string(row + 2) + ": expected " + what + " in column " +
         std::to_string(column + 1) + ", found \"" + t.rows[row][column] + "\"");
}

}  // namespace

Table read_table(const std::string& file, const std::vector<std::string>& columns) {
  std::ifstream in(file);
  if (!in) refuse("cannot read " + file);
  Table t{file, {}};
  std::string line, header;
  for (const std::string& c : columns) header += (header.empty() ? "" : "\t") + c;
  if (!std::getline(in, line) || (line != header && line != header + "\r"))
    refuse(file + ":1: expected the header \"" + header + "\" (tab-separated)");
  long number = 1;
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    std::vector<std::string> fields = split_tabs(line);
    if (fields.size() != columns.size())
      refuse(file + ":" + std::to_string(number) + ": expected " + std::to_string(columns.size()) +
             " tab-separated fields, found " + std::to_string(fields.size()));
    t.rows.push_back(std::move(fields));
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
