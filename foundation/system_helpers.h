// Process look-up and the Windows bitness.
#pragma once

#include <cstdint>
#include <string>

namespace foundation {

// The id of the first process (lowest id) whose executable name equals `exe_name` without
// regard to case; 0 when none. The name is taken from the process's executable, then from
// its argv[0]; "X.exe" also finds a program built as "X".
std::uint32_t IsProcessRunning(const std::wstring& exe_name);

// True when the native processor architecture is AMD64 or IA64.
bool Is64BitWindows();

}  // namespace foundation
