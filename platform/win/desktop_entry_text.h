// Texts written into desktop entry files.
#pragma once

#include <string>

namespace win {

// One argument of an Exec line, in double quotes: '"', '`', '$' and '\' take a backslash and
// '%' is doubled.
std::string QuotedExecArgument(const std::string& text);

// The program of an Exec line: its quoted path; a path holding '%' is handed to /bin/sh
// instead, since launchers look the program up by the line's text before "%%" becomes "%".
std::string ExecProgramArgument(const std::string& program);

// A value of a string key as the file holds it: each '\' doubled (the escape that the
// reader takes off before it reads the quoting of an Exec line).
std::string EscapedEntryValue(const std::string& text);

// True when the text holds a control character (a line break among them), which no value
// of a desktop entry may carry.
bool HasControlCharacter(const std::string& text);

}  // namespace win
