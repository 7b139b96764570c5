// The outputs of an earlier qtshare run in an analysis folder.  A program
// that writes a new folder over an old one must not leave them behind: the
// collector and the plotter would report the old p-values as the new ones.
#pragma once

#include <string>
#include <vector>

namespace qt::tools {

// The files of `folder` that an earlier run wrote: the output file named by
// the folder's "parameters" (when it can be read), each of `also` (the
// output file the new folder will name), "mergerare.txt", "qtshare.log" and
// the plotter's "pvalues.svg"; only those that exist, in that order.
std::vector<std::string> earlier_outputs(const std::string& folder, const std::vector<std::string>& also);

// Without force: an empty string when `folder` holds no earlier outputs,
// otherwise the refusal "FOLDER holds the results of an earlier run (NAMES);
// give --force to remove them".  With force: removes them; an empty string,
// or what could not be removed.
std::string clear_earlier_outputs(const std::string& folder, const std::vector<std::string>& also, bool force);

}  // namespace qt::tools
