// Windows command lines: splitting one command-line string into arguments by the rules of
// CommandLineToArgvW, quoting arguments back into one string, and the process's own command
// line (GetCommandLineW).
#pragma once

#include <string>
#include <vector>

namespace win {

// Splits a command line as CommandLineToArgvW does.
//  - The first argument (the program) is read without escapes: when it starts with a quote it
//    runs to the next quote, otherwise to the next blank; a line that starts with a blank has
//    an empty first argument. An empty line gives the running program's path alone.
//  - Later arguments are separated by blanks (space, tab) outside quotes. 2n backslashes before
//    a quote give n backslashes and the quote opens or closes a quoted part; 2n+1 backslashes
//    before a quote give n backslashes and a literal quote; other backslashes are literal.
//    Inside a quoted part, "" gives a literal quote and the part goes on.
std::vector<std::wstring> CommandLineToArgv(const std::wstring& command_line);

// Splits the parameters of a program (a command line without the program name) by the rules
// for the later arguments above. Blank text gives no arguments.
std::vector<std::wstring> SplitParameters(const std::wstring& parameters);

// Quotes one argument so that the rules above give it back unchanged.
std::wstring QuoteArgument(const std::wstring& argument);

// Joins arguments with QuoteArgument; the first one is quoted as a program name (in quotes
// when it holds a blank or is empty).
std::wstring ArgvToCommandLine(const std::vector<std::wstring>& argv);

// GetCommandLineW: the running program's Windows path in quotes, then its arguments, quoted so
// that CommandLineToArgv gives them back.
std::wstring GetCommandLine();

// The process's arguments after the program name (UTF-8 decoded).
std::vector<std::wstring> ProcessArguments();

}  // namespace win
