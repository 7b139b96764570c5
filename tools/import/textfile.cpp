#include "textfile.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "error.h"

namespace qt::import {

TextFile::TextFile(const std::string& name) : f_(std::fopen(name.c_str(), "r")), name_(name) {
  if (f_ == nullptr) file_error(name, "open it for reading");
}

TextFile::~TextFile() { std::fclose(f_); }

bool TextFile::next_line(std::string& text) {
  text.clear();
  int c = getc_unlocked(f_);
  if (c == EOF) {
    if (std::ferror(f_)) file_error(name_, "read it");
    return false;
  }
  while (c != EOF && c != '\n') {
    text.push_back(static_cast<char>(c));
    c = getc_unlocked(f_);
  }
  if (c == EOF && std::ferror(f_)) file_error(name_, "read it");
  if (!text.empty() && text.back() == '\r') text.pop_back();
  ++line_;
  return true;
}

bool TextFile::next_fields(std::vector<std::string>& fields) {
  std::string text;
  while (next_line(text)) {
    split_fields(text, fields);
    if (!fields.empty()) return true;
  }
  fields.clear();
  return false;
}

void split_fields(const std::string& text, std::vector<std::string>& fields) {
  fields.clear();
  std::size_t i = 0;
  const auto blank = [&](std::size_t k) { return text[k] == ' ' || text[k] == '\t' || text[k] == '\r'; };
  while (i < text.size()) {
    while (i < text.size() && blank(i)) ++i;
    const std::size_t start = i;
    while (i < text.size() && !blank(i)) ++i;
    if (i > start) fields.emplace_back(text, start, i - start);
  }
}

void split_tabs(const std::string& text, std::vector<std::string>& fields) {
  fields.clear();
  std::size_t start = 0;
  for (;;) {
    const std::size_t tab = text.find('\t', start);
    fields.emplace_back(text, start, tab == std::string::npos ? std::string::npos : tab - start);
    if (tab == std::string::npos) return;
    start = tab + 1;
  }
}

void add_to_list(std::string& list, const std::string& item) {
  if (!list.empty()) list += ',';
  list += item;
}

bool parse_long(const std::string& field, long& value) {
  if (field.empty()) return false;
  char* end = nullptr;
  errno = 0;
  value = std::strtol(field.c_str(), &end, 10);
  return errno == 0 && *end == '\0';
}

bool parse_real(const std::string& field, double& value) {
  if (field.empty()) return false;
  char* end = nullptr;
  errno = 0;
  value = std::strtod(field.c_str(), &end);
  return errno == 0 && *end == '\0' && std::isfinite(value);
}

}  // namespace qt::import
