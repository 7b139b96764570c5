/*
 * Groups the pedigree's offspring into nuclear families by walking the people once in file order.
 * Each usable offspring finds or opens the family of its FID, father and mother, and MemberTable
 * gives everyone involved one index into Families::members. Families refer to people only by these
 * indices. Parents are counted and their sexes filled in after the walk, when all families are
 * known.
 */
#include "families.h"

#include <set>
#include <tuple>

namespace qt::import {
namespace {

class MemberTable {
 public:
  MemberTable(const Pedigree& ped, const std::vector<int>& column_of_person, Families& out)
      : ped_(ped), columns_(column_of_person), out_(out) {}

  int get(const std::string& fid, const std::string& iid) {
    // The candidate index is the current size, so it is right only because a new member is
    // appended at once below. A known person gets the old index back.
    const auto [it, added] = index_.emplace(std::make_pair(fid, iid), static_cast<int>(out_.members.size()));
    if (added) {
      Member m;
      m.fid = fid;
      m.iid = iid;
      m.person = ped_.find(fid, iid);
      m.column = m.person >= 0 ? columns_[m.person] : -1;
      if (m.person >= 0) {
        const std::string& sex = ped_.people[m.person].sex;
        m.sex = sex == "1" ? 1 : sex == "2" ? 2 : 0;
      }
      out_.members.push_back(m);
    }
    return it->second;
  }

 private:
  const Pedigree& ped_;
  const std::vector<int>& columns_;
  Families& out_;
  std::map<std::pair<std::string, std::string>, int> index_;
};

}  // namespace

int Families::offspring() const {
  int n = 0;
  for (const Family& f : families) n += static_cast<int>(f.offspring.size());
  return n;
}

Families build_families(const Pedigree& ped, const std::vector<int>& column_of_person) {
  Families out;
  MemberTable members(ped, column_of_person, out);
  std::map<std::tuple<std::string, std::string, std::string>, int> family_of_pair;
  for (std::size_t p = 0; p < ped.people.size(); ++p) {
    const Person& child = ped.people[p];
    // Founders are not offspring and enter no count.
    if (child.father == "0" && child.mother == "0") continue;
    // Each offspring left out is counted once, under the first check it fails, so the order of
    // these checks decides the log's numbers.
    if (!child.has_trait) {
      ++out.no_trait;
      continue;
    }
    if (child.father == "0" || child.mother == "0") {
      ++out.one_parent_unknown;
      continue;
    }
    if (!child.has_covariates) {
      ++out.no_covariates;
      continue;
    }
    if (column_of_person[p] < 0) {
      ++out.untyped_offspring;
      continue;
    }
    // The FID is part of the key because individual IDs are looked up within a family ID.
    const auto key = std::make_tuple(child.fid, child.father, child.mother);
    auto it = family_of_pair.find(key);
    if (it == family_of_pair.end()) {
      Family f;
      f.fid = child.fid;
      f.father = members.get(child.fid, child.father);
      f.mother = members.get(child.fid, child.mother);
      it = family_of_pair.emplace(key, static_cast<int>(out.families.size())).first;
      out.families.push_back(f);
    }
    out.families[it->second].offspring.push_back(members.get(child.fid, child.iid));
  }
  // A set, so that a parent with several partners is counted once.
  std::set<int> parents;
  for (const Family& f : out.families) parents.insert({f.father, f.mother});
  for (const Family& f : out.families) {
    // Only parents without a pedigree line get a sex from their role; a listed parent keeps the
    // pedigree's code, even when it is unknown.
    if (out.members[f.father].person < 0) out.members[f.father].sex = 1;
    if (out.members[f.mother].person < 0) out.members[f.mother].sex = 2;
  }
  for (int m : parents) {
    // Someone without a pedigree line has column -1 as well, so this test comes first to keep the
    // two counts apart.
    if (out.members[m].person < 0)
      ++out.absent_parents;
    else if (out.members[m].column < 0)
      ++out.untyped_parents;
  }
  return out;
}

}  // namespace qt::import
