// Where the limits a scheduler or container sets on this process are kept.
#pragma once

#include <string>
#include <vector>

namespace qt {

// A folder of the cgroup tree: this process's cgroup or one above it.
struct CgroupDir {
  std::string path;
  bool v2;  // the unified hierarchy (cpu.max, memory.max), else v1's (cpu.cfs_*, memory.limit_in_bytes)
};

// The folders from this process's cgroup up to the root, for every hierarchy
// that holds `controller` ("cpu", "memory"): cgroup v2's, and v1's named
// after the controller.  A limit set on any of them applies.
std::vector<CgroupDir> cgroup_dirs(const std::string& controller);

}  // namespace qt
