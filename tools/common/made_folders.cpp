/*
 * The constructor lists the missing folders before creating them, and the destructor deletes those
 * still empty unless keep() has cleared the list.
 */
#include "made_folders.h"

#include <filesystem>

namespace qt::tools {

namespace fs = std::filesystem;

MadeFolders::MadeFolders(const std::string& dir, std::error_code& ec) {
  ec.clear();
  std::error_code status;
  // For a/b/c where only a exists, this records a/b/c, then a/b, and stops at a.
  for (fs::path p = fs::path(dir).lexically_normal(); !p.empty() && p != p.parent_path(); p = p.parent_path()) {
    if (p.filename().empty()) p = p.parent_path();  // "a/b/" names a/b
    if (p.empty() || fs::exists(fs::symlink_status(p, status))) break;
    made_.push_back(p.string());
  }
  fs::create_directories(dir, ec);
  if (ec) remove_empty();
}

MadeFolders::~MadeFolders() { remove_empty(); }

void MadeFolders::remove_empty() {
  std::error_code ec;
  for (const std::string& d : made_)
    if (fs::is_directory(fs::symlink_status(d, ec)) && fs::is_empty(d, ec)) fs::remove(d, ec);
  made_.clear();
}

}  // namespace qt::tools
