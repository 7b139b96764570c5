/*
 * Keeps a fixed table of paths that the signal handler walks, deleting each registered file or
 * folder before the signal ends the process. A registration writes the path first and publishes
 * the slot's kind last, so a signal arriving in between passes over the unfinished slot. The mutex
 * orders registering threads among themselves, while the handler relies on the atomic states
 * alone.
 */
#include "support/signal_cleanup.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

namespace qt {
namespace {

constexpr int kSlots = 64;
constexpr std::size_t kPathMax = 4096;

enum : int { kFree = 0, kFilling = 1, kFile = 2, kFolder = 3 };

// Fixed buffers, so that the handler reads no allocated memory.
std::atomic<int> state[kSlots];
char paths[kSlots][kPathMax];
std::mutex registering;  // between threads that register; never taken by the handler

// Removes the entries of the open folder fd, folders among them to `depth`.
void empty_folder(int fd, int depth) {
  alignas(8) char buffer[4096];
  for (;;) {
    // The raw system call is used because opendir may allocate memory, which a signal handler must
    // not do.
    const long n = syscall(SYS_getdents64, fd, buffer, sizeof buffer);
    if (n <= 0) return;
    // Another pass follows only if this one removed something, so entries that cannot be deleted
    // do not keep the loop going.
    bool removed = false;
    for (long at = 0; at < n;) {
      struct Entry {
        unsigned long long ino;
        long long off;
        unsigned short reclen;
        unsigned char type;
        char name[1];
      };
      const Entry* e = reinterpret_cast<const Entry*>(buffer + at);
      at += e->reclen;
      if (std::strcmp(e->name, ".") == 0 || std::strcmp(e->name, "..") == 0) continue;
      if (unlinkat(fd, e->name, 0) == 0) {
        removed = true;
        continue;
      }
      if (depth <= 0) continue;
      // O_NOFOLLOW keeps the descent inside the tree should the name be a symbolic link.
      const int sub = openat(fd, e->name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (sub < 0) continue;
      empty_folder(sub, depth - 1);
      close(sub);
      if (unlinkat(fd, e->name, AT_REMOVEDIR) == 0) removed = true;
    }
    // Entries removed while reading: read the folder again from its start.
    if (removed) lseek(fd, 0, SEEK_SET);
    else return;
  }
}

void on_signal(int sig) {
  const int saved = errno;
  for (int k = 0; k < kSlots; ++k) {
    const int s = state[k].load();
    if (s == kFile) {
      unlink(paths[k]);
    } else if (s == kFolder) {
      const int fd = open(paths[k], O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (fd >= 0) {
        // Depth 3 enters three levels of subfolders; anything deeper stays, and rmdir then fails
        // on the folder.
        empty_folder(fd, 3);
        close(fd);
      }
      rmdir(paths[k]);
    }
  }
  errno = saved;
  // Without the default action back in place, raise would only run this handler again.
  signal(sig, SIG_DFL);
  raise(sig);  // delivered when the handler returns: the program ends as the signal asks
}

void install_handlers() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (const int sig : {SIGHUP, SIGINT, SIGTERM}) {
      struct sigaction old;
      if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
      struct sigaction act;
      std::memset(&act, 0, sizeof act);
      act.sa_handler = on_signal;
      sigemptyset(&act.sa_mask);
      // The three signals block one another, so a second one cannot interrupt the clean-up.
      sigaddset(&act.sa_mask, SIGHUP);
      sigaddset(&act.sa_mask, SIGINT);
      sigaddset(&act.sa_mask, SIGTERM);
      sigaction(sig, &act, nullptr);
    }
  });
}

}  // namespace

void remove_on_signal(const std::string& path, bool folder) {
  if (path.empty() || path.size() >= kPathMax) return;
  install_handlers();
  std::lock_guard<std::mutex> hold(registering);
  // A path already registered keeps its slot and its kind, whatever folder says now.
  for (int k = 0; k < kSlots; ++k)
    if (state[k].load() != kFree && path == paths[k]) return;
  // With all 64 slots taken, the path is left unregistered.
  for (int k = 0; k < kSlots; ++k) {
    if (state[k].load() != kFree) continue;
    state[k].store(kFilling);
    std::memcpy(paths[k], path.c_str(), path.size() + 1);
    state[k].store(folder ? kFolder : kFile);
    return;
  }
}

void keep_on_signal(const std::string& path) {
  std::lock_guard<std::mutex> hold(registering);
  for (int k = 0; k < kSlots; ++k)
    if (state[k].load() != kFree && path == paths[k]) state[k].store(kFree);
}

}  // namespace qt
