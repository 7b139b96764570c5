// SHA-256 of a file or of bytes in memory, as lowercase hex (what sha256sum
// prints): the checksums a run's record keeps of its inputs and results.
#pragma once

#include <string>
#include <string_view>

namespace qt {

std::string sha256_hex(std::string_view bytes);

// The file's checksum, read in pieces; false (and errno set) when it cannot
// be opened or read.
bool sha256_file(const std::string& name, std::string& hex);

}  // namespace qt
