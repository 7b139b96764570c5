/*
 * Joins items in place, putting a comma only between them.
 */
#include "textfile.h"

namespace qt::import {

void add_to_list(std::string& list, const std::string& item) {
  if (!list.empty()) list += ',';
  list += item;
}

}  // namespace qt::import
