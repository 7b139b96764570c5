/*
 * Finds the folders whose limits bind this process by reading its own cgroup membership line by
 * line and walking each matching path up to the root. An unreadable list gives an empty result.
 */
#include "support/cgroup.h"

#include <fstream>

namespace qt {

std::vector<CgroupDir> cgroup_dirs(const std::string& controller) {
  std::vector<CgroupDir> dirs;
  std::ifstream self("/proc/self/cgroup");
  std::string line;
  while (std::getline(self, line)) {  // "ID:CONTROLLERS:PATH"; v2 has no controllers
    const auto a = line.find(':'), b = line.find(':', a + 1);
    if (a == std::string::npos || b == std::string::npos) continue;
    const std::string controllers = line.substr(a + 1, b - a - 1);
    std::string path = line.substr(b + 1);
    const bool v2 = controllers.empty();
    // The added commas make whole names match: "cpu" is found in "cpu,cpuacct" but not in
    // "cpuset".
    if (!v2 && ("," + controllers + ",").find("," + controller + ",") == std::string::npos) continue;
    const std::string root = v2 ? "/sys/fs/cgroup" : "/sys/fs/cgroup/" + controllers;
    // "/a/b" yields the folders for "/a/b", "/a" and "/", deepest first.
    for (;;) {
      dirs.push_back({root + (path == "/" ? "" : path), v2});
      if (path.empty() || path == "/") break;
      const auto cut = path.find_last_of('/');
      path = cut == 0 || cut == std::string::npos ? "/" : path.substr(0, cut);
    }
  }
  return dirs;
}

}  // namespace qt
