// The import reads its text files (.fam, .ped, .map, .bim, phenotype and ID
// lists, the collector's inputs) with the tools' line reader, under the
// names used throughout the import.
#pragma once

#include <string>

#include "support/linereader.h"

namespace qt::import {

using TextFile = qt::LineReader;
using qt::parse_long;
using qt::parse_real;
using qt::split_fields;
using qt::split_tabs;

// Appends item to a comma-separated list.
void add_to_list(std::string& list, const std::string& item);

}  // namespace qt::import
