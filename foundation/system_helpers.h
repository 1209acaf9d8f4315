// Process look-up and the Windows bitness.
#pragma once

#include <cstdint>
#include <string>

namespace foundation {

// The id of the first process (lowest id) whose executable name equals `exe_name` without
// regard to case; 0 when none. The name is taken from the process's executable, then from
// its argv[0]; "X.exe" also finds a program built as "X".
std::uint32_t IsProcessRunning(const std::wstring& exe_name);

// The id of the first process of this user (same real user id) running the program
// `exe_name` (matched as IsProcessRunning matches it) from inside `folder`, a Windows path;
// with an empty `folder` from anywhere. 0 when none.
std::uint32_t FindOwnProcess(const std::wstring& exe_name, const std::wstring& folder);

// True when the native processor architecture is AMD64 or IA64.
bool Is64BitWindows();

}  // namespace foundation
