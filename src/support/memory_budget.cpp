/*
 * Works out how much memory the process may use and reads sizes written by a user. Limits come
 * from the cgroup folders and from the kernel's memory report, with 0 standing for unknown or
 * unlimited throughout; the smaller known figure wins.
 */
#include "support/memory_budget.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>

#include "support/cgroup.h"

namespace qt {
namespace {

std::int64_t read_limit(const std::string& file) {
  std::ifstream f(file);
  std::string text;
  if (!(f >> text) || text == "max") return 0;
  char* end = nullptr;
  const long long v = std::strtoll(text.c_str(), &end, 10);
  // cgroup v1 writes "no limit" as a huge page-rounded number.
  if (end == text.c_str() || v <= 0 || v >= (std::numeric_limits<std::int64_t>::max() >> 2)) return 0;
  return v;
}

std::int64_t cgroup_memory() {
  std::int64_t best = 0;
  for (const CgroupDir& d : cgroup_dirs("memory")) {
    const std::int64_t v = read_limit(d.path + (d.v2 ? "/memory.max" : "/memory.limit_in_bytes"));
    // A limit on a parent folder binds too, so the smallest counts; 0 in best means none found
    // yet.
    if (v > 0 && (best == 0 || v < best)) best = v;
  }
  return best;
}

std::int64_t mem_available() {
  std::ifstream f("/proc/meminfo");
  std::string key;
  long long kb = 0;
  std::string unit;
  while (f >> key >> kb >> unit)
    if (key == "MemAvailable:") return static_cast<std::int64_t>(kb) * 1024;
  return 0;
}

}  // namespace

std::int64_t available_memory() {
  const std::int64_t cg = cgroup_memory(), ram = mem_available();
  if (cg > 0 && ram > 0) return std::min(cg, ram);
  return cg > 0 ? cg : ram;
}

std::int64_t parse_memory_size(const std::string& text) {
  // Requiring a digit first turns away signs, leading blanks, "inf" and "nan", which strtod would
  // accept.
  if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0]))) return -1;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  std::string unit(end);
  // Suffixes are peeled from the end: "4GiB" becomes "Gi", then "G", giving 4 * 1024^3 =
  // 4294967296. A lone "i" stays and is refused below.
  if (!unit.empty() && (unit.back() == 'B' || unit.back() == 'b')) unit.pop_back();
  if (unit.size() > 1 && (unit.back() == 'i')) unit.pop_back();
  double scale = 1;
  if (unit.empty()) {
    scale = 1;
  } else if (unit.size() == 1) {
    switch (std::toupper(static_cast<unsigned char>(unit[0]))) {
      case 'K': scale = 1024.0; break;
      case 'M': scale = 1024.0 * 1024; break;
      case 'G': scale = 1024.0 * 1024 * 1024; break;
      case 'T': scale = 1024.0 * 1024 * 1024 * 1024; break;
      default: return -1;
    }
  } else {
    return -1;
  }
  const double bytes = v * scale;
  // The upper bound lies below the int64 maximum, about 9.22e18, so the cast cannot overflow; "0"
  // and "1e999" both give -1.
  if (!(bytes >= 1) || bytes > 9.0e18) return -1;
  return static_cast<std::int64_t>(bytes);
}

}  // namespace qt
