// The people of a study as a PLINK-style pedigree lists them: family ID,
// individual ID, father, mother, sex and trait (the first six columns of a
// .fam or .ped file).
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace qt::import {

struct Person {
  std::string fid, iid;
  std::string father, mother;  // "0": not known
  bool has_trait = false;
  std::string trait;           // the value as written, when has_trait
  long line = 0;               // line of the pedigree file
};

struct Pedigree {
  std::string file;
  std::vector<Person> people;  // in file order
  std::map<std::pair<std::string, std::string>, int> index;  // (fid, iid) -> people

  // Position of (fid, iid) in people, or -1.
  int find(const std::string& fid, const std::string& iid) const;
};

// A trait field: -9 and NA mean missing; anything else must be a finite
// number.  Returns false for a missing value; throws for a malformed one.
bool read_trait(const std::string& field, const std::string& file, long line, std::string& value);

// Adds a person from the first six fields of a line; checks the fields.
void add_person(Pedigree& ped, const std::vector<std::string>& fields, long line);

// Reads a .fam or PED-style file: six or more fields per line, of which the
// first six are used; blank lines are passed over.
Pedigree read_pedigree(const std::string& file);

}  // namespace qt::import
