// Mendelian errors: a family whose genotypes at a marker no pair of
// parental genotypes explains, the condition on which qtshare stops with a
// typing error.  Import finds them all, reports them, and by default blanks
// that family at that marker so that the run can go on.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "families.h"
#include "variants.h"

namespace qt::import {

// True when some father genotype compatible with (f1, f2) and some mother
// genotype compatible with (m1, m2), over alleles 0..K-1, give every child
// (children[2c], children[2c+1]) one allele from each parent.  -1 is a
// missing allele and matches anything.
bool explained(int K, int f1, int f2, int m1, int m2, const std::vector<int>& children);

struct MendelError {
  int family = 0;   // index into Families::families
  int variant = 0;  // index into the variants
};

// The same on the X chromosome, where a father carries one allele (f1 and
// f2 are it twice, or missing) and so does every son: a daughter has her
// father's allele and one of her mother's, a son one of his mother's.
// sons[c] tells whether child c is a son.
bool explained_on_x(int K, int f1, int f2, int m1, int m2, const std::vector<int>& children,
                    const std::vector<char>& sons);

// The families (indices, increasing) whose genotypes at var are not
// explained; on X by X inheritance, offspring of unknown sex left out (a
// family without others is passed over).
void unexplained_families(const Families& fam, const Variant& var, std::vector<int>& out);

// Every (family, variant) that is not explained, families outer, variants
// inner; calls are laid out per member as Families::columns() asked.
std::vector<MendelError> find_mendel_errors(const Families& fam, const std::vector<Variant>& variants);

// mendel.tsv, one row per error: family ordinal, family ID, the
// individuals, the marker, everyone's genotype in allele names ("."
// missing) and the kind of error: "mendelian", or "heterozygous male IID"
// for a male's call on X (written as missing; his alleles a1, a2 as read are
// shown).  One row (with its newline), and the table of such rows.
std::string mendel_report_row(const Families& fam, const Variant& v, int family);
std::string male_call_row(const Families& fam, const Variant& v, int family, int male, int a1, int a2);
void write_mendel_rows(const std::string& file, const std::vector<std::string>& rows);

}  // namespace qt::import
