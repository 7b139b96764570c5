#include "support/textin.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <new>

#include <sys/types.h>

#include "support/fail.h"

namespace qt {

TextIn::TextIn(const std::string& name) : f_(std::fopen(name.c_str(), "r")), name_(name) {
  // A pedigree file is read whole: 64 KiB a read, where stdio's 4 KiB made
  // some 200 calls of a 2000-trio window's file.
  if (f_ != nullptr) std::setvbuf(f_, nullptr, _IOFBF, std::size_t{1} << 16);
}

TextIn::~TextIn() {
  if (f_ != nullptr) std::fclose(f_);
  std::free(line_buffer_);
}

void TextIn::rewind() {
  std::rewind(f_);
  line_ = 1;
}

int TextIn::get() {
  const int c = getc_unlocked(f_);
  if (c == '\n') ++line_;
  return c;
}

bool TextIn::next_field(std::string& field) {
  field.clear();
  int c = get();
  while (c != EOF && c_space(c)) c = get();
  if (c == EOF) return false;
  while (c != EOF && !c_space(c)) {
    field.push_back(static_cast<char>(c));
    c = getc_unlocked(f_);
  }
  // The character that ended the field stays unread, as with fscanf.
  if (c != EOF) ungetc(c, f_);
  return true;
}

int TextIn::read_int(const std::string& what) {
  std::string field;
  const bool got = next_field(field);
  int value = 0;
  if (!got || !parse_int(field, value)) fail_at(name_, line_, what, describe_field(field, !got));
  return value;
}

double TextIn::read_double(const std::string& what) {
  std::string field;
  const bool got = next_field(field);
  double value = 0;
  if (!got || !parse_double(field, value)) fail_at(name_, line_, what, describe_field(field, !got));
  return value;
}

std::string TextIn::read_word(const std::string& what) {
  std::string field;
  if (!next_field(field)) fail_at(name_, line_, what, describe_field(field, true));
  return field;
}

bool TextIn::read_line(std::string& text) {
  // getdelim reads the line a stdio buffer at a time, NUL bytes included,
  // where a getc loop took a call a character.
  text.clear();
  errno = 0;
  const ssize_t n = getdelim(&line_buffer_, &line_capacity_, '\n', f_);
  if (n <= 0) {
    if (errno == ENOMEM) throw std::bad_alloc();  // as the string's growth would have
    return false;
  }
  const bool ended = line_buffer_[n - 1] == '\n';
  text.assign(line_buffer_, static_cast<std::size_t>(n) - (ended ? 1 : 0));
  if (ended) ++line_;
  return true;
}

int skipline(TextIn& in, int n) {
  if (n <= 0) return n;
  int seen = 0;
  while (seen < n) {
    const int c = in.get();
    if (c == EOF) return -seen;
    if (c == '\n') ++seen;
  }
  return n;
}

bool parse_int(std::string_view field, int& value) {
  if (field.empty()) return false;
  std::size_t i = (field[0] == '-' || field[0] == '+') ? 1 : 0;
  if (i == field.size()) return false;
  long long v = 0;
  for (; i < field.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(field[i]))) return false;
    v = v * 10 + (field[i] - '0');
    if (v > static_cast<long long>(INT_MAX) + 1) return false;
  }
  if (field[0] == '-') v = -v;
  if (v < INT_MIN || v > INT_MAX) return false;
  value = static_cast<int>(v);
  return true;
}

bool parse_double(std::string_view field, double& value) {
  if (field.empty()) return false;
  const std::string text(field);  // strtod needs the end of the field marked
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size() || !std::isfinite(v)) return false;
  value = v;
  return true;
}

}  // namespace qt
