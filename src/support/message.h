// The one layout of every program's error messages: one line on standard
// error, "PROGRAM: FILE:LINE: expected WHAT, found WHAT" where the fault has a
// place in a text file, "PROGRAM: FILE: expected ..." in a binary one, and
// "PROGRAM: MESSAGE" otherwise.
#pragma once

#include <string>
#include <string_view>

namespace qt {

// "FILE:LINE: expected WHAT, found FOUND"
std::string expected_at(const std::string& file, long line, const std::string& expected,
                        const std::string& found);
// "FILE: expected WHAT, found FOUND"
std::string expected_in(const std::string& file, const std::string& expected, const std::string& found);

// text with every byte that cannot be printed (control bytes, DEL, NUL) written
// as \xHH, so that a message is one whole line whatever the input held.
std::string printable(std::string_view text);

// A field as shown in a message: in double quotes, cut after 40 bytes, with
// bytes that cannot be printed written as \xHH so that the message stays one
// readable line.
std::string quoted(std::string_view field);

// Writes "PROGRAM: MESSAGE" and a line end on standard error.
void print_error(const char* program, const std::string& message);

// The name fail() stops with: "qtshare" unless a companion program that
// uses the run's readers names itself.
const char* program_name();
void set_program_name(const char* name);

}  // namespace qt
