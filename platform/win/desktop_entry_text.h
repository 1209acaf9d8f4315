// Texts written into desktop entry files.
#pragma once

#include <string>

namespace win {

// One argument of an Exec line, in double quotes: '"', '`', '$' and '\' take a backslash and
// '%' is doubled.
std::string QuotedExecArgument(const std::string& text);

}  // namespace win
