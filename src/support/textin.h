// Whitespace-separated text input with line numbers, for the pedigree data
// file, the sexes file and the haplotype table file (the parameters file is
// read from its text by parse_parameters, driver/parameters_file.h).
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace qt {

class TextIn {
 public:
  // Opens name for reading; is_open() tells whether that worked.
  explicit TextIn(const std::string& name);
  ~TextIn();
  TextIn(const TextIn&) = delete;
  TextIn& operator=(const TextIn&) = delete;

  bool is_open() const { return f_ != nullptr; }
  const std::string& name() const { return name_; }
  long line() const { return line_; }  // line of the read position, from 1
  void rewind();

  int get();  // next character or EOF, counting line ends
  // Next whitespace-separated field; false at the end of the file.
  bool next_field(std::string& field);
  // Next field as an integer / a finite real; ends the run with a message
  // naming the file, the line and `what` when it is missing or malformed.
  int read_int(const std::string& what);
  double read_double(const std::string& what);
  std::string read_word(const std::string& what);
  // Reads the rest of the current line (without its line end); false at the
  // end of the file.
  bool read_line(std::string& text);

 private:
  std::FILE* f_ = nullptr;
  std::string name_;
  long line_ = 1;
  char* line_buffer_ = nullptr;  // read_line's, grown by getdelim
  std::size_t line_capacity_ = 0;
};

// Skips input up to and including the n-th next line end.  Returns n, or
// minus the number of line ends consumed when the file ends first; with
// n <= 0 nothing is read and n is returned.
int skipline(TextIn& in, int n);

// isspace() in the "C" locale, which the programs never leave: a call a
// character through the locale's table was a tenth of reading a haplotype
// table back.
inline bool c_space(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The next whitespace-separated field of text from at, or an empty one at
// its end: a line split as next_field splits the file.
inline std::string_view field_at(std::string_view text, std::size_t& at) {
  while (at < text.size() && c_space(static_cast<unsigned char>(text[at]))) ++at;
  const std::size_t from = at;
  while (at < text.size() && !c_space(static_cast<unsigned char>(text[at]))) ++at;
  return text.substr(from, at - from);
}

// Strict conversions of a whole field; false when the field is not one.
bool parse_int(std::string_view field, int& value);
bool parse_double(std::string_view field, double& value);

}  // namespace qt
