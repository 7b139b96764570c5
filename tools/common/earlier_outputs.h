// The outputs of an earlier run in a folder that a program is about to
// write.  They must not be left behind: the collector and the plotter would
// report the old p-values as the new ones.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace qt::tools {

// The files of `folder` that an earlier qtshare run wrote: the output file
// named by the folder's "parameters" (when it can be read), each of `also`
// (the output file the new folder will name), "mergerare.txt",
// "qtshare.log" and the plotter's "pvalues.svg"; those that exist, in that
// order.
std::vector<std::filesystem::path> earlier_run_outputs(const std::string& folder,
                                                       const std::vector<std::string>& also);

// Without force, refuses the earlier outputs found in folder with the
// InputError "FOLDER: the folder holds the outputs of an earlier run (FIRST
// and N more): give --force to replace them, or choose another --out".  With
// force, removes them.  Nothing happens when none were found.
void replace_earlier_outputs(const std::string& folder, const std::vector<std::filesystem::path>& found, bool force);

}  // namespace qt::tools
