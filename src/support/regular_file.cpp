/*
 * Classifies a path by its stat mode; an empty kind means no objection, and any other kind ends
 * the failure message.
 */
#include "support/regular_file.h"

#include <sys/stat.h>

#include "support/fail.h"

namespace qt {

std::string irregular_kind(const std::string& name) {
  struct stat st;
  // stat follows links, so a link to a regular file passes, as does a path on which stat fails.
  if (stat(name.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return "";
  if (S_ISDIR(st.st_mode)) return "a directory";
  if (S_ISFIFO(st.st_mode)) return "a FIFO";
  if (S_ISCHR(st.st_mode)) return "a character device";
  if (S_ISBLK(st.st_mode)) return "a block device";
  if (S_ISSOCK(st.st_mode)) return "a socket";
  return "a special file";
}

void require_regular_file(const std::string& name) {
  const std::string kind = irregular_kind(name);
  if (!kind.empty()) fail(name + ": expected a regular file, found " + kind);
}

}  // namespace qt
