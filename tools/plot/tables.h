// Tab-separated tables: '#' comment lines, one header row naming the columns,
// then one row per line. Columns are found by name, so a table may carry more
// than the reader needs.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qt::plot {

class TableReader {
 public:
  // Reads the whole file and its header; refuses the file when one of
  // `columns` is missing. Throws InputError when the file cannot be read.
  TableReader(const std::string& file, std::vector<std::string> columns);

  // Moves to the next row (empty lines are skipped); false at the end.
  // Refuses a row with fewer fields than the header.
  bool next();

  std::string_view field(std::size_t column) const { return fields_[index_[column]]; }
  std::string text(std::size_t column) const { return std::string(field(column)); }
  long long whole(std::size_t column, long long lowest, long long highest) const;
  double real(std::size_t column) const;  // any finite number
  // A p-value: a finite number from 0 to 1, never NaN.
  double p_value(std::size_t column) const;
  const std::string& file() const { return file_; }
  long line() const { return line_; }

  // "FILE:LINE: expected WHAT in column NAME, found "FIELD"", then exit 1.
  [[noreturn]] void bad(std::size_t column, const std::string& what) const;

 private:
  // The next line without its line end (and a CR before it); false at the end.
  bool take_line(std::string_view& line);

  std::string file_, content_;
  std::vector<std::string> columns_;
  std::vector<std::size_t> index_;  // columns_[k] is field index_[k] of a row
  std::vector<std::string_view> fields_;
  std::size_t at_ = 0, width_ = 0;
  long line_ = 0;
};

}  // namespace qt::plot
