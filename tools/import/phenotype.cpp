/*
 * Replaces the traits of a pedigree with one column of a phenotype file. The first line settles
 * whether there is a header and which field to read; then each line is matched to a person by
 * family and individual ID.
 */
#include "phenotype.h"

#include <set>
#include <utility>
#include <vector>

#include "error.h"
#include "textfile.h"

namespace qt::import {

int apply_phenotypes(Pedigree& ped, const PhenotypeChoice& choice, const TraitRules& rules) {
  TextFile in(choice.file);
  std::vector<std::string> fields;
  if (!in.next_fields(fields)) input_error(choice.file, 1, "a line \"FID IID ...\" or a first individual", "the end of the file");
  const bool header = fields.size() >= 2 && fields[0] == "FID" && fields[1] == "IID";
  // 0 doubles as "not found" in the search by name, which starts at field 2, after the two IDs.
  std::size_t col = 0;  // field index of the chosen value
  if (!choice.name.empty()) {
    if (!header)
      input_error(choice.file, in.line(), "a header line \"FID IID " + choice.name + " ...\" to find the column by name",
                  shown(fields[0] + " " + (fields.size() > 1 ? fields[1] : "")));
    for (std::size_t f = 2; f < fields.size(); ++f)
      if (fields[f] == choice.name) col = f;
    if (col == 0) input_error(choice.file, in.line(), "a column named " + shown(choice.name), "none");
  } else {
    // Column 1 is field 2, the first after the IDs.
    col = 1 + static_cast<std::size_t>(choice.column);
    if (header && col >= fields.size())
      input_error(choice.file, in.line(), "at least " + std::to_string(col + 1) + " columns", std::to_string(fields.size()));
  }
  // Cleared for everyone first, so that people the file does not list end up without a trait.
  for (Person& p : ped.people) p.has_trait = false;
  std::set<std::pair<std::string, std::string>> seen;
  bool first = true;
  int nobody = 0;
  // The first line has already been read, so the body runs before the next read. The continue for
  // a header jumps to the loop condition, which fetches the next line.
  do {
    if (first && header) {
      first = false;
      continue;
    }
    first = false;
    if (fields.size() <= col)
      input_error(choice.file, in.line(), std::to_string(col + 1) + " fields", std::to_string(fields.size()));
    if (!seen.insert({fields[0], fields[1]}).second)
      input_error(choice.file, in.line(), "each individual once", "family " + shown(fields[0]) + " individual " + shown(fields[1]) + " again");
    const int at = ped.find(fields[0], fields[1]);
    std::string value;
    // Parsed before the person is looked at, so a malformed value is refused even on a line for
    // someone outside the pedigree.
    const bool known = read_trait(fields[col], choice.file, in.line(), rules, value);
    if (at >= 0) {
      ped.people[at].has_trait = known;
      ped.people[at].trait = value;
    } else {
      ++nobody;
    }
  } while (in.next_fields(fields));
  return nobody;
}

}  // namespace qt::import
