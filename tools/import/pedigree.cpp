/*
 * Reads people from pedigree lines into a list in file order, with an index from family and
 * individual ID to position. add_person checks what a single line can show; check_pedigree needs
 * the complete list, since a parent may be listed after the child. The index must agree with the
 * list at all times, so whatever adds or removes people updates both.
 */
#include "pedigree.h"

#include <set>

#include "error.h"
#include "textfile.h"

namespace qt::import {

int Pedigree::find(const std::string& fid, const std::string& iid) const {
  const auto it = index.find({fid, iid});
  return it == index.end() ? -1 : it->second;
}

// drop receives positions from before the removal. Kept people are moved out as the loop goes, so
// drop(p) must not read the entries before p.
int Pedigree::erase_if(const std::function<bool(int)>& drop) {
  std::vector<Person> kept;
  int dropped = 0;
  for (std::size_t p = 0; p < people.size(); ++p) {
    if (drop(static_cast<int>(p)))
      ++dropped;
    else
      kept.push_back(std::move(people[p]));
  }
  people = std::move(kept);
  // Later people move down, so the index is rebuilt: after dropping position 1 of three, the
  // person at 2 is at 1. Positions saved by a caller are stale as well.
  index.clear();
  for (std::size_t p = 0; p < people.size(); ++p) index[{people[p].fid, people[p].iid}] = static_cast<int>(p);
  return dropped;
}

bool read_trait(const std::string& field, const std::string& file, long line, const TraitRules& rules,
                std::string& value, const char* what) {
  double v = 0, missing = 0;
  if (field == "NA" || field == rules.missing) return false;
  if (!parse_real(field, v))
    input_error(file, line, std::string(what) + " (a number, or " + rules.missing + " or NA for none)", shown(field));
  // Compared as numbers, so "-9.0" is missing when the code is "-9". A code that is not a number
  // matches only as text, above.
  if (parse_real(rules.missing, missing) && v == missing) return false;
  value = field;
  return true;
}

// The first pass only decides and the second changes, so a value such as 2.5 anywhere leaves all
// traits alone. Traits 0, 1, 2, 0 lose both zeros and give 2; a column of zeros alone gives 0.
int case_control_zeros(Pedigree& ped) {
  bool zero = false, affection = false;
  for (const Person& p : ped.people) {
    if (!p.has_trait) continue;
    double v = 0;
    parse_real(p.trait, v);
    if (v == 0)
      zero = true;
    else if (v == 1 || v == 2)
      affection = true;
    else
      return 0;
  }
  if (!zero || !affection) return 0;
  int made_missing = 0;
  for (Person& p : ped.people) {
    double v = 0;
    if (p.has_trait && parse_real(p.trait, v) && v == 0) {
      p.has_trait = false;
      ++made_missing;
    }
  }
  return made_missing;
}

void add_person(Pedigree& ped, const std::vector<std::string>& fields, long line, const TraitRules& rules) {
  if (fields.size() < 6)
    input_error(ped.file, line, "6 fields (family, individual, father, mother, sex, trait)",
                std::to_string(fields.size()));
  Person p;
  p.fid = fields[0];
  p.iid = fields[1];
  p.father = fields[2];
  p.mother = fields[3];
  p.sex = fields[4];
  p.line = line;
  const std::string family = " in family " + shown(p.fid);
  if (p.iid == "0") input_error(ped.file, line, "an individual ID other than 0", shown(p.iid) + family);
  if (p.father != "0" && p.father == p.mother)
    input_error(ped.file, line, "different IDs for father and mother", shown(p.father) + " for both" + family);
  // An unknown parent "0" cannot match here, because an individual named "0" was refused above.
  if (p.father == p.iid || p.mother == p.iid)
    input_error(ped.file, line, "parents other than the individual itself",
                shown(p.iid) + " as its own parent" + family);
  p.has_trait = read_trait(fields[5], ped.file, line, rules, p.trait);
  const int at = static_cast<int>(ped.people.size());
  // The index entry is made with the position that the push_back below fills. On a duplicate,
  // emplace keeps the first entry, which is how the message finds the first line.
  if (!ped.index.emplace(std::make_pair(p.fid, p.iid), at).second)
    input_error(ped.file, line, "each individual once",
                "family " + shown(p.fid) + " individual " + shown(p.iid) + " again (first on line " +
                    std::to_string(ped.people[ped.find(p.fid, p.iid)].line) + ")");
  ped.people.push_back(std::move(p));
}

void check_pedigree(const Pedigree& ped) {
  // Parents' roles and sexes.
  std::map<std::pair<std::string, std::string>, std::pair<std::string, long>> role;  // parent -> role, line
  for (const Person& c : ped.people) {
    for (int r = 0; r < 2; ++r) {
      const std::string& id = r == 0 ? c.father : c.mother;
      if (id == "0") continue;
      const std::string what = r == 0 ? "father" : "mother";
      // Roles are kept per family, so the same ID in two families is two people. emplace keeps the
      // first role seen, to be compared with later ones.
      const auto [it, added] = role.emplace(std::make_pair(c.fid, id), std::make_pair(what, c.line));
      if (!added && it->second.first != what)
        input_error(ped.file, c.line, "each parent to be a father or a mother",
                    shown(id) + " as the " + what + " of " + shown(c.iid) + " and the " + it->second.first +
                        " of someone on line " + std::to_string(it->second.second) + " in family " + shown(c.fid));
      const int p = ped.find(c.fid, id);
      // A parent without a line of their own has no sex to check, but the role check above has
      // already covered them.
      if (p < 0) continue;
      const std::string& sex = ped.people[p].sex;
      if ((r == 0 && sex == "2") || (r == 1 && sex == "1"))
        input_error(ped.file, c.line, "a " + std::string(r == 0 ? "male" : "female") + " " + what,
                    shown(id) + ", the " + what + " of " + shown(c.iid) + ", coded " +
                        (sex == "2" ? "female" : "male") + " (sex " + sex + " on line " +
                        std::to_string(ped.people[p].line) + ") in family " + shown(c.fid));
    }
  }
  // Cycles: a depth-first walk up the parent links; state 1 = on the path.
  std::vector<int> state(ped.people.size(), 0);
  // Holds the chain from the person where the walk began up to the current ancestor. States are 0
  // for not visited, 1 for on this chain and 2 for finished.
  std::vector<int> path;
  std::function<void(int)> visit = [&](int p) {
    state[p] = 1;
    path.push_back(p);
    const Person& c = ped.people[p];
    for (const std::string& id : {c.father, c.mother}) {
      if (id == "0") continue;
      const int q = ped.find(c.fid, id);
      // A finished person was already followed upwards without meeting a cycle, so shared
      // ancestors are walked only once.
      if (q < 0 || state[q] == 2) continue;
      if (state[q] == 1) {
        std::string chain;
        bool on = false;
        // The chain is printed from the repeated person on: with path A, B, C and B met again, it
        // reads "B -> C -> B".
        for (int k : path) {
          on = on || k == q;
          if (on) chain += ped.people[k].iid + " -> ";
        }
        input_error(ped.file, ped.people[q].line, "a pedigree without cycles",
                    shown(ped.people[q].iid) + " as their own ancestor (" + chain + ped.people[q].iid +
                        ", each followed by a parent) in family " + shown(c.fid));
      }
      visit(q);
    }
    path.pop_back();
    state[p] = 2;
  };
  // Starting from every unvisited person also reaches families that are not connected to each
  // other.
  for (std::size_t p = 0; p < ped.people.size(); ++p)
    if (state[p] == 0) visit(static_cast<int>(p));
}

Pedigree read_pedigree(const std::string& file, const TraitRules& rules) {
  Pedigree ped;
  ped.file = file;
  TextFile in(file);
  std::vector<std::string> fields;
  while (in.next_fields(fields)) add_person(ped, fields, in.line(), rules);
  if (ped.people.empty()) input_error(file, in.line() + 1, "at least one individual", "the end of the file");
  return ped;
}

}  // namespace qt::import
