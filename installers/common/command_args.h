// The installers' command line as a list of narrow (ANSI) arguments.
#pragma once

#include <string>
#include <vector>

namespace installers {

// The process command line split by the shell's rules, each argument in the ANSI code page;
// element 0 is the program's own path. Empty when the line holds nothing but that path.
std::vector<std::string> GetCommandLineArgs();
// The same for a given command line (tests).
std::vector<std::string> CommandLineArgsOf(const std::wstring& command_line);

}  // namespace installers
