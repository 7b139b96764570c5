#include "support/linereader.h"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "support/message.h"
#include "support/regular_file.h"

namespace qt {
namespace {

[[noreturn]] void cannot(const std::string& file, const char* doing) {
  throw InputError(file + ": cannot " + doing + ": " + std::strerror(errno));
}

// Refuses anything but a regular file or a missing name (left to fopen's
// own message).
void require_regular(const std::string& name) {
  const std::string kind = irregular_kind(name);
  if (!kind.empty()) throw InputError(expected_in(name, "a regular file", kind));
}

}  // namespace

LineReader::LineReader(const std::string& name) : f_(nullptr), name_(name) {
  require_regular(name);
  f_ = std::fopen(name.c_str(), "r");
  if (f_ == nullptr) cannot(name, "open it for reading");
}

LineReader::~LineReader() { std::fclose(f_); }

bool LineReader::next_line(std::string& text) {
  text.clear();
  int c = getc_unlocked(f_);
  if (c == EOF) {
    if (std::ferror(f_)) cannot(name_, "read it");
    return false;
  }
  while (c != EOF && c != '\n') {
    text.push_back(static_cast<char>(c));
    c = getc_unlocked(f_);
  }
  if (c == EOF && std::ferror(f_)) cannot(name_, "read it");
  if (!text.empty() && text.back() == '\r') text.pop_back();
  // A byte order mark (as some editors and spreadsheets save UTF-8) is no
  // part of the first field: it would rename the first ID or header.
  if (line_ == 0 && text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
  ++line_;
  return true;
}

bool LineReader::next_fields(std::vector<std::string>& fields) {
  std::string text;
  while (next_line(text)) {
    split_fields(text, fields);
    if (!fields.empty()) return true;
  }
  fields.clear();
  return false;
}

std::string read_whole_file(const std::string& name) {
  require_regular(name);
  std::FILE* f = std::fopen(name.c_str(), "rb");
  if (f == nullptr) cannot(name, "open it for reading");
  std::string text;
  // Room for the whole file at once: grown by doubling, a file was copied
  // about twice over on the way.
  struct stat st {};
  if (fstat(fileno(f), &st) == 0 && st.st_size > 0) text.reserve(static_cast<std::size_t>(st.st_size));
  char buffer[65536];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, got);
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) cannot(name, "read it");
  return text;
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

bool parse_long(const std::string& field, long& value) {
  if (field.empty()) return false;
  char* end = nullptr;
  errno = 0;
  value = std::strtol(field.c_str(), &end, 10);
  return errno == 0 && end == field.c_str() + field.size();  // a NUL inside is no end
}

bool parse_real(const std::string& field, double& value) {
  if (field.empty()) return false;
  char* end = nullptr;
  errno = 0;
  value = std::strtod(field.c_str(), &end);
  return errno == 0 && end == field.c_str() + field.size() && std::isfinite(value);
}

}  // namespace qt
