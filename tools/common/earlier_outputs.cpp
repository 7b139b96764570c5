#include "earlier_outputs.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace qt::tools {
namespace {

namespace fs = std::filesystem;

// The output file named in a parameters file: two label lines, the
// analysis type, a label line, then the pedigree file and the output file
// as fields.  Empty when the file does not have that shape.
std::string output_named_in(const fs::path& parameters) {
  std::ifstream in(parameters);
  std::string line, pedigree, output;
  for (int k = 0; k < 4 && std::getline(in, line); ++k) {
  }
  if (in >> pedigree >> output) return output;
  return "";
}

// A plain file name of the folder (no path), so that nothing outside it is touched.
bool plain_name(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

}  // namespace

std::vector<std::string> earlier_outputs(const std::string& folder, const std::vector<std::string>& also) {
  const fs::path dir(folder);
  std::vector<std::string> names;
  std::error_code ec;
  if (fs::is_regular_file(dir / "parameters", ec)) names.push_back(output_named_in(dir / "parameters"));
  names.insert(names.end(), also.begin(), also.end());
  for (const char* name : {"mergerare.txt", "qtshare.log", "pvalues.svg"}) names.emplace_back(name);
  std::vector<std::string> found;
  for (const std::string& name : names) {
    if (!plain_name(name) || name == "parameters") continue;
    bool seen = false;
    for (const std::string& f : found) seen = seen || f == name;
    if (!seen && fs::exists(fs::symlink_status(dir / name, ec))) found.push_back(name);
  }
  return found;
}

std::string clear_earlier_outputs(const std::string& folder, const std::vector<std::string>& also, bool force) {
  const std::vector<std::string> found = earlier_outputs(folder, also);
  if (found.empty()) return "";
  if (!force) {
    std::string list;
    for (const std::string& name : found) list += (list.empty() ? "" : ", ") + name;
    return folder + " holds the results of an earlier run (" + list + "); give --force to remove them";
  }
  for (const std::string& name : found) {
    const fs::path file = fs::path(folder) / name;
    if (std::remove(file.c_str()) != 0)
      return "cannot remove " + file.string() + ": " + std::strerror(errno);
  }
  return "";
}

}  // namespace qt::tools
