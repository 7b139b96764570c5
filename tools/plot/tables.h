// Tab-separated tables with a fixed header line.
#pragma once

#include <string>
#include <vector>

namespace qt::plot {

struct Table {
  std::string file;
  std::vector<std::vector<std::string>> rows;  // without the header
};

// Reads file, refusing it unless its first line is exactly the columns
// joined by tabs and every later non-empty line has as many fields.
Table read_table(const std::string& file, const std::vector<std::string>& columns);

// Field `column` of row `row` as a number; refuses the file otherwise.
int table_int(const Table& t, std::size_t row, std::size_t column);
double table_real(const Table& t, std::size_t row, std::size_t column);

}  // namespace qt::plot
