// The small texts that several programs write: a command line, a number and
// a size, each formatted in one place.
#pragma once

#include <cstdint>
#include <string>

namespace qt {

// The command line as one line, arguments joined by blanks.  With `quote`,
// each argument that holds anything but letters, digits and -_./=:,+@% is
// quoted for a POSIX shell (a tab or line end inside it written as ?), as
// qtshare.log gives it; without, the arguments as they are, as the
// companions record their own command line.
std::string command_line(int argc, char** argv, bool quote = true);

// x printed %.15g: the shortest text that reads back as the value for every
// number a user types.
std::string number_text(double x);

// "1.5 GiB", "300 MiB", "512 bytes": a size in qtshare's messages (binary
// units).
std::string shown_size(std::int64_t bytes);

// "1.5 GB", "300 MB" (at least 1 MB): a byte count in the companions'
// messages (decimal units).
std::string shown_bytes(double bytes);

}  // namespace qt
