// VCF and BCF files, plain or bgzipped, read through htslib.  Alleles are
// coded in the record's order: REF 0, the first ALT 1, and so on, so a
// multi-allelic site stays one marker with all its alleles.
#pragma once

#include <string>
#include <vector>

#include "variant_source.h"
#include "variants.h"

namespace qt::import {

// The sample names of the file's header, in header order.
std::vector<std::string> read_vcf_samples(const std::string& file);

// The selected records in file order with the GT calls of the requested
// sample columns (header order).  A record without an ID ('.') is named
// "chrom:pos".  Messages name a record by its line in a VCF and by its
// number (from 1) in a BCF.
std::vector<Variant> read_vcf(const std::string& file, Selection& sel, const Columns& columns);

// The same records without their calls, which are read again from the file
// as they are needed; counts the missing calls of each requested column
// when asked to.
OpenedInput open_vcf(const std::string& file, Selection& sel, const Columns& columns, bool count_missing);

}  // namespace qt::import
