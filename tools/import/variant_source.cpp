/*
 * Turns a byte budget into a variant count: 8000 bytes and 100 columns give 20.
 */
#include "variant_source.h"

#include <algorithm>

namespace qt::import {

std::size_t variants_in(std::size_t bytes, std::size_t columns) {
  return std::max<std::size_t>(1, bytes / (4 * std::max<std::size_t>(1, columns)));
}

}  // namespace qt::import
