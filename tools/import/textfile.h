// Line-by-line reading of whitespace-separated text files (.fam, .ped, .map,
// .bim, phenotype and ID lists, the collector's inputs), with line numbers
// for messages.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace qt::import {

class TextFile {
 public:
  // Opens name for reading; throws when it cannot.
  explicit TextFile(const std::string& name);
  ~TextFile();
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  const std::string& name() const { return name_; }
  long line() const { return line_; }  // number of the line last read

  // Next line without its line end (and without a final '\r'); false at the end.
  bool next_line(std::string& text);
  // Next line that holds at least one field, split into fields; false at the end.
  bool next_fields(std::vector<std::string>& fields);

 private:
  std::FILE* f_;
  std::string name_;
  long line_ = 0;
};

// Splits text into its blank- or tab-separated fields.
void split_fields(const std::string& text, std::vector<std::string>& fields);
// Splits text at every tab (empty fields kept).
void split_tabs(const std::string& text, std::vector<std::string>& fields);

// Appends item to a comma-separated list.
void add_to_list(std::string& list, const std::string& item);

// Strict conversions of a whole field; false when it is not one.
bool parse_long(const std::string& field, long& value);
bool parse_real(const std::string& field, double& value);  // finite values only

}  // namespace qt::import
