// Staged files and folders that a hang-up, an interrupt or a termination
// (SIGHUP, SIGINT, SIGTERM) removes before the program dies of the signal,
// so that a stopped program leaves no half-written file behind it.  The
// handler only calls unlink, rmdir-like unlinkat, openat and getdents64 on
// fixed buffers: it is safe in a signal handler.  A signal that was ignored
// when the program started (nohup's SIGHUP) stays ignored.
#pragma once

#include <string>

namespace qt {

// Registers path (a file, or with `folder` a folder and everything in it)
// for removal on those signals; the handlers are installed on first use.
// Paths beyond 4095 bytes are not registered.
void remove_on_signal(const std::string& path, bool folder = false);

// Forgets path: it has been put in place or removed.
void keep_on_signal(const std::string& path);

}  // namespace qt
