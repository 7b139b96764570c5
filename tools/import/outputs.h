// The output folder: an import never mixes its files with those of an
// earlier import or qtshare run, which collect and qtshare-plot would
// otherwise read as this run's results.
#pragma once

#include <string>
#include <vector>

namespace qt::import {

// The files an import or a qtshare run leaves in an analysis folder (window
// folders w001... hold the same).
bool is_output_name(const std::string& name);

// Creates dir when needed.  When it holds earlier outputs, refuses naming
// one of them, unless force: then removes them (and the window folders left
// empty).  Refuses too when one of the inputs is among the files that would
// be written or removed.
void prepare_output_folder(const std::string& dir, bool force, const std::vector<std::string>& inputs);

// The window folders (w001, ...) in dir, in name order.
std::vector<std::string> window_folders(const std::string& dir);

}  // namespace qt::import
