// The people of a study as a PLINK-style pedigree lists them: family ID,
// individual ID, father, mother, sex and trait (the first six columns of a
// .fam or .ped file).
#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace qt::import {

struct Person {
  std::string fid, iid;
  std::string father, mother;  // "0": not known
  std::string sex;             // "1" male, "2" female, anything else unknown
  bool has_trait = false;
  std::string trait;           // the value as written, when has_trait
  bool has_covariates = true;  // false when --covar gives them no value
  long line = 0;               // line of the pedigree file
};

// PLINK's missing-phenotype conventions: "NA" and the missing code (-9
// unless --missing-phenotype says otherwise, compared as a number) are
// missing; in a column whose values are all 0, 1 or 2, 0 is missing too
// (case/control coding).
struct TraitRules {
  std::string missing = "-9";
};

struct Pedigree {
  std::string file;
  std::vector<Person> people;  // in file order
  std::map<std::pair<std::string, std::string>, int> index;  // (fid, iid) -> people

  // Position of (fid, iid) in people, or -1.
  int find(const std::string& fid, const std::string& iid) const;
  // Removes the people for whom drop(p) holds; returns how many.
  int erase_if(const std::function<bool(int)>& drop);
};

// A trait field: "NA" and the missing code mean missing; anything else must
// be a finite number.  Returns false for a missing value; throws for a
// malformed one.
bool read_trait(const std::string& field, const std::string& file, long line, const TraitRules& rules,
                std::string& value, const char* what = "a trait value");

// Case/control coding: when every known trait is 0, 1 or 2 and both 0 and
// 1 or 2 occur, the 0s are missing (PLINK's convention).  Returns how many
// values that made missing.
int case_control_zeros(Pedigree& ped);

// Adds a person from the first six fields of a line; checks the fields.
void add_person(Pedigree& ped, const std::vector<std::string>& fields, long line, const TraitRules& rules);

// Refuses pedigrees that cannot be, naming the family: a father coded
// female or a mother coded male, someone who is a father and a mother, and
// a cycle (someone who is their own ancestor).
void check_pedigree(const Pedigree& ped);

// Reads a .fam or PED-style file: six or more fields per line, of which the
// first six are used; blank lines are passed over.
Pedigree read_pedigree(const std::string& file, const TraitRules& rules);

}  // namespace qt::import
