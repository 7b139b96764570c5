// Reading a haplotype table back as blocks of whole lines, the haplotype
// rows and the configuration lines parsed in parallel.
#pragma once

#include <cstddef>
#include <string>

#include "haplotype/haptable.h"

namespace qt {

// Reads file as read_haptable reads a table laid out as write_haptable lays
// it out: line 2 starting with N, every haplotype row whole on its line (its
// number, M allele codes of 0..255 and a frequency), every family's line
// holding just its number and count, followed by its configuration lines of
// four haplotype numbers in 1..N each.  Returns false, with t untouched and
// nothing said, on anything else (a file that is not a regular one, that
// cannot be read, or is laid out otherwise), for the field-by-field reading
// and its messages.  When it returns true t holds what that reading would
// have read, at any number of threads.  The file is taken block bytes at
// a time (more for a longer line), so the text is never held whole.
constexpr std::size_t kTableBlock = std::size_t{1} << 22;
bool read_haptable_lines(const std::string& file, int families, int M, HapTable& t,
                         std::size_t block = kTableBlock);

}  // namespace qt
