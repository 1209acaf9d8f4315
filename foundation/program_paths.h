// The program's own path and the shell's special folders, as Windows paths.
#pragma once

#include <string>

namespace foundation {

// Full path of the running program (wide, and narrow in the ANSI code page).
std::wstring GetProgramPathW();
std::string GetProgramPathA();

// The program's path up to and including its last "\".
std::wstring GetProgramFolderW();
std::string GetProgramFolderA();

// The text after the last "\" of the program's path; without the extension only the text
// before its first "." (so "a.b.exe" gives "a").
std::wstring GetProgramFileName(bool with_extension = true);

// The program's file name (ANSI) up to its first ".".
std::string GetProgramBaseNameA();

// The special folder of a CSIDL with "\" appended; "\" when the lookup fails.
std::wstring GetSpecialFolder(int csidl);
std::wstring GetDesktopFolder();
std::wstring GetDocumentsFolder();

// The path with "\" appended unless it is empty or ends with "\" or "/".
std::wstring AppendPathSeparator(const std::wstring& path);

// The path up to and including its last "\"; "" when it holds none.
std::wstring GetParentFolder(const std::wstring& path);

// The file-name part of a full path as GetProgramFileName takes it from the program's path.
std::wstring FileNameOfPath(const std::wstring& path, bool with_extension);

}  // namespace foundation
