#include "earlier_outputs.h"

#include <fstream>
#include <system_error>

#include "support/linereader.h"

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

std::vector<fs::path> earlier_run_outputs(const std::string& folder, const std::vector<std::string>& also) {
  const fs::path dir(folder);
  std::vector<std::string> names;
  std::error_code ec;
  if (fs::is_regular_file(dir / "parameters", ec)) names.push_back(output_named_in(dir / "parameters"));
  names.insert(names.end(), also.begin(), also.end());
  for (const char* name : {"mergerare.txt", "qtshare.log", ".qtshare.record", "pvalues.svg"}) names.emplace_back(name);
  std::vector<fs::path> found;
  for (const std::string& name : names) {
    if (!plain_name(name) || name == "parameters") continue;
    const fs::path file = dir / name;
    bool seen = false;
    for (const fs::path& f : found) seen = seen || f == file;
    if (!seen && fs::exists(fs::symlink_status(file, ec))) found.push_back(file);
  }
  return found;
}

void replace_earlier_outputs(const std::string& folder, const std::vector<fs::path>& found, bool force) {
  if (found.empty()) return;
  if (!force)
    throw InputError(folder + ": the folder holds the outputs of an earlier run (" + found.front().string() +
                     (found.size() > 1 ? " and " + std::to_string(found.size() - 1) + " more" : std::string()) +
                     "): give --force to replace them, or choose another --out");
  for (const fs::path& file : found) {
    std::error_code ec;
    fs::remove(file, ec);
    if (ec) throw InputError(file.string() + ": cannot remove the earlier output: " + ec.message());
  }
}

}  // namespace qt::tools
