// The output folder: an import never mixes its files with those of an
// earlier import or qtshare run, which collect and qtshare-plot would
// otherwise read as this run's results.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "made_folders.h"

namespace qt::import {

// The files an import or a qtshare run leaves in an analysis folder (window
// folders w001... hold the same).
bool is_output_name(const std::string& name);

// An import is written into a staging folder beside its --out folder,
// ".NAME.partial", and put in place only when it is complete: until then the
// earlier import in --out stays as it was, and a refused, failed or stopped
// import (a signal removes the staging folder) leaves no --out folder that
// was not there before; a refused or failed one, none of the parents that
// it made for it either.
class StagedFolder {
 public:
  // Checks dir without creating or changing it: refuses a file, a folder
  // another program writes in or in one of whose window folders a qtshare
  // run works, an input among the names the import writes, and earlier
  // outputs unless force.  Then makes the staging folder.
  StagedFolder(const std::string& dir, bool force, const std::vector<std::string>& inputs);
  ~StagedFolder();
  StagedFolder(const StagedFolder&) = delete;
  StagedFolder& operator=(const StagedFolder&) = delete;

  // Where the import writes.
  const std::string& path() const { return staging_; }
  // text with the staging folder's name replaced by the final one, for
  // messages and logs.
  std::string shown(const std::string& text) const;
  // Removes dir's earlier outputs (force was given) and moves the staged
  // files in.
  void commit();
  // A refused import: the staging folder goes, except the named files (the
  // Mendelian error report that the refusal points at), which are put in
  // place.
  void abandon(const std::vector<std::string>& keep);

 private:
  std::string dir_, staging_;
  bool force_ = false, done_ = false;
  std::unique_ptr<tools::MadeFolders> parents_;  // the parents of dir that the import made
};

// The window folders (w001, ...) in dir, in name order.
std::vector<std::string> window_folders(const std::string& dir);

}  // namespace qt::import
