// The companion programs' reading of text files: line by line with line
// numbers for messages, whole files, and strict conversions of fields.
// Regular files only: a directory, a FIFO or a device would hang a reader
// or give a misleading message.  (qtshare's own inputs are read field by
// field, as its file formats require, by TextIn.)
#pragma once

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace qt {

// A file that cannot be read, or whose content is not what its reader
// expects: "FILE: ..." or "FILE:LINE: expected ..., found ...".
struct InputError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class LineReader {
 public:
  // Opens name for reading; throws InputError when it cannot or when it is
  // not a regular file ("FILE: expected a regular file, found a FIFO").
  explicit LineReader(const std::string& name);
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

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

// The whole content of a file; throws InputError when it cannot be read.
std::string read_whole_file(const std::string& name);

// Splits text into its blank- or tab-separated fields.
void split_fields(const std::string& text, std::vector<std::string>& fields);
// Splits text at every tab (empty fields kept).
void split_tabs(const std::string& text, std::vector<std::string>& fields);

// Strict conversions of a whole field; false when it is not one.
bool parse_long(const std::string& field, long& value);
bool parse_real(const std::string& field, double& value);  // finite values only

}  // namespace qt
