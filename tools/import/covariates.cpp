/*
 * Reads a covariate file into one row of numbers per pedigree person. The first line settles
 * whether there is a header and how many fields each line must have, and chosen_fields turns the
 * user's list into field indices against it. The remaining lines are then read through those
 * indices, so names and values share one column order. Bad option text throws UsageError, while a
 * list that does not fit the file is an input error.
 */
#include "covariates.h"

#include <set>
#include <utility>

#include "error.h"
#include "textfile.h"

namespace qt::import {
namespace {

// Empty items are kept, so "a,,b" gives three items and an empty list gives one; the caller
// refuses them instead of skipping them.
std::vector<std::string> split_commas(const std::string& list) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = list.find(',', start);
    out.push_back(list.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) return out;
    start = comma + 1;
  }
}

// Field indices (2 = the first covariate) chosen by a list of names or numbers.
std::vector<std::size_t> chosen_fields(const std::string& file, const std::vector<std::string>& header,
                                       std::size_t width, const std::string& names, const std::string& numbers) {
  // The result keeps the order of the list, not of the file: numbers "3,1" give fields 4 and 2.
  std::vector<std::size_t> out;
  if (names.empty() && numbers.empty()) {
    for (std::size_t f = 2; f < width; ++f) out.push_back(f);
    return out;
  }
  // Names win when both lists are given; the numbers are then not looked at.
  const std::string option = names.empty() ? "--covar-number" : "--covar-name";
  const std::string& list = names.empty() ? numbers : names;
  // 0 can mean "not found" because field 0 is the FID and the search starts at field 2.
  const auto name_at = [&](const std::string& n) -> std::size_t {
    for (std::size_t f = 2; f < header.size(); ++f)
      if (header[f] == n) return f;
    return 0;
  };
  // Covariate k is field k + 1. With a width of 5 there are three covariates: 3 gives field 4, and
  // 4 is refused.
  const auto number_at = [&](const std::string& n) -> std::size_t {
    long k = 0;
    if (!parse_long(n, k) || k < 1) throw UsageError(option + ": expected column numbers of at least 1, found " + shown(n));
    if (static_cast<std::size_t>(k) + 2 > width)
      input_error(file, 1, "a covariate column " + n, "only " + std::to_string(width - 2) + " covariate columns");
    return static_cast<std::size_t>(k) + 1;
  };
  if (!names.empty() && header.empty())
    input_error(file, 1, "a header line \"FID IID name...\" to find the covariates by name", "none");
  for (const std::string& item : split_commas(list)) {
    if (item.empty()) throw UsageError(option + ": an empty item in " + shown(list));
    // The whole item is tried as a name before it is split, so a header name that contains a dash
    // can still be chosen.
    std::size_t a = names.empty() ? 0 : name_at(item), b = a;
    // The search starts at the second character, so a leading dash is never taken for a range.
    const std::size_t dash = item.find('-', 1);
    if (a == 0 && dash != std::string::npos) {
      const std::string lo = item.substr(0, dash), hi = item.substr(dash + 1);
      a = names.empty() ? number_at(lo) : name_at(lo);
      b = names.empty() ? number_at(hi) : name_at(hi);
      if (b < a) throw UsageError(option + ": the range " + shown(item) + " runs backwards");
    } else if (a == 0) {
      a = b = names.empty() ? number_at(item) : 0;
    }
    // Only names can get here with 0, since number_at returns at least 2 or throws.
    if (a == 0 || b == 0) input_error(file, 1, "a covariate column named " + shown(item), "none");
    for (std::size_t f = a; f <= b; ++f) out.push_back(f);
  }
  // Overlapping ranges count as repeats too: "1-3,2" gives four fields but only three distinct
  // ones.
  std::set<std::size_t> once(out.begin(), out.end());
  if (once.size() != out.size()) throw UsageError(option + ": a covariate is chosen twice in " + shown(list));
  return out;
}

}  // namespace

Covariates read_covariates(const std::string& file, const std::string& names, const std::string& numbers,
                           const Pedigree& ped, const TraitRules& rules) {
  TextFile in(file);
  std::vector<std::string> fields;
  if (!in.next_fields(fields)) input_error(file, 1, "a line \"FID IID ...\" or a first individual", "the end of the file");
  if (fields.size() < 3) input_error(file, in.line(), "at least 3 fields (FID, IID, a covariate)", std::to_string(fields.size()));
  const bool header = fields[0] == "FID" && fields[1] == "IID";
  const std::size_t width = fields.size();
  const std::vector<std::size_t> chosen = chosen_fields(file, header ? fields : std::vector<std::string>{}, width, names, numbers);
  Covariates out;
  for (std::size_t f : chosen) {
    // Appended, not "C" + ...: g++ 12 warns falsely (-Wrestrict) on that form.
    std::string name(1, 'C');
    // The number is the column's place in the file, not in the selection: choosing only the third
    // covariate gives C3.
    out.names.push_back(header ? fields[f] : name.append(std::to_string(f - 1)));
  }
  // Everyone starts with an empty row, which stays empty unless a complete line for them is found.
  out.values.assign(ped.people.size(), {});
  std::set<std::pair<std::string, std::string>> seen;
  bool first = true;
  // The first line is already in fields, so the body runs before the next read. On a header,
  // continue goes to the loop condition, which reads the following line.
  do {
    if (first && header) {
      first = false;
      continue;
    }
    first = false;
    if (fields.size() != width)
      input_error(file, in.line(), std::to_string(width) + " fields (as on line 1)", std::to_string(fields.size()));
    // Checked before the pedigree lookup, so a repeated individual stops the run even when the
    // pedigree does not list them.
    if (!seen.insert({fields[0], fields[1]}).second)
      input_error(file, in.line(), "each individual once", "family " + shown(fields[0]) + " individual " + shown(fields[1]) + " again");
    const int at = ped.find(fields[0], fields[1]);
    std::vector<double> row;
    bool missing = false;
    for (std::size_t f : chosen) {
      std::string value;
      if (!read_trait(fields[f], file, in.line(), rules, value, "a covariate value")) {
        missing = true;
        continue;
      }
      double v = 0;
      parse_real(value, v);
      row.push_back(v);
    }
    if (at < 0)
      ++out.nobody;
    else if (!missing)
      out.values[at] = std::move(row);
  } while (in.next_fields(fields));
  return out;
}

}  // namespace qt::import
