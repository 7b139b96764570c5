#include "pedigree.h"

#include "error.h"
#include "textfile.h"

namespace qt::import {

int Pedigree::find(const std::string& fid, const std::string& iid) const {
  const auto it = index.find({fid, iid});
  return it == index.end() ? -1 : it->second;
}

bool read_trait(const std::string& field, const std::string& file, long line, std::string& value) {
  double v = 0;
  if (field == "NA") return false;
  if (!parse_real(field, v))
    input_error(file, line, "a trait value (a number, or -9 or NA for none)", shown(field));
  if (v == -9) return false;
  value = field;
  return true;
}

void add_person(Pedigree& ped, const std::vector<std::string>& fields, long line) {
  if (fields.size() < 6)
    input_error(ped.file, line, "6 fields (family, individual, father, mother, sex, trait)",
                std::to_string(fields.size()));
  Person p;
  p.fid = fields[0];
  p.iid = fields[1];
  p.father = fields[2];
  p.mother = fields[3];
  p.line = line;
  if (p.iid == "0") input_error(ped.file, line, "an individual ID other than 0", shown(p.iid));
  if (p.father != "0" && p.father == p.mother)
    input_error(ped.file, line, "different IDs for father and mother", shown(p.father) + " for both");
  if (p.father == p.iid || p.mother == p.iid)
    input_error(ped.file, line, "parents other than the individual itself", shown(p.iid) + " as its own parent");
  p.has_trait = read_trait(fields[5], ped.file, line, p.trait);
  const int at = static_cast<int>(ped.people.size());
  if (!ped.index.emplace(std::make_pair(p.fid, p.iid), at).second)
    input_error(ped.file, line, "each individual once",
                "family " + shown(p.fid) + " individual " + shown(p.iid) + " again (first on line " +
                    std::to_string(ped.people[ped.find(p.fid, p.iid)].line) + ")");
  ped.people.push_back(std::move(p));
}

Pedigree read_pedigree(const std::string& file) {
  Pedigree ped;
  ped.file = file;
  TextFile in(file);
  std::vector<std::string> fields;
  while (in.next_fields(fields)) add_person(ped, fields, in.line());
  if (ped.people.empty()) input_error(file, in.line() + 1, "at least one individual", "the end of the file");
  return ped;
}

}  // namespace qt::import
