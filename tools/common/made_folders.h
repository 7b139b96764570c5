// A folder that a program creates for its outputs, with the parents it
// lacked: a run that is refused or fails before its outputs are in place
// leaves none of them behind.
#pragma once

#include <string>
#include <system_error>
#include <vector>

namespace qt::tools {

class MadeFolders {
 public:
  // Creates dir and its missing parents; ec says why that failed (the
  // folders made up to then are removed again).
  MadeFolders(const std::string& dir, std::error_code& ec);
  // Removes the folders made, deepest first, those that are still empty.
  ~MadeFolders();
  MadeFolders(const MadeFolders&) = delete;
  MadeFolders& operator=(const MadeFolders&) = delete;

  // The outputs are in place: the folders stay.
  void keep() { made_.clear(); }

 private:
  void remove_empty();
  std::vector<std::string> made_;  // deepest first
};

}  // namespace qt::tools
