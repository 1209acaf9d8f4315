// Modules loaded by name and their string tables: LoadLibraryW, FreeLibrary and LoadStringW.
//
// A module is a shared library read as data (no code of it runs, and loading it again costs
// one read of the file): what the program loads are string libraries. A bare name is looked for in the running program's
// folder, then the system folder, then the Windows folder (not in the current folder or on
// PATH, so a library planted there is never loaded); "X.dll" also finds a library built as
// "X.so" or "libX.so". A module's string table is its exported data symbol
// `ParvoloStringTable`: the line "PVST1", then one line per string, "<id>\t<UTF-8 text>".
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/win/module_handle.h"

namespace win {

// The host file LoadLibraryW would load for `name` (a Windows path or a bare name).
std::optional<std::filesystem::path> FindLibraryFile(const std::wstring& name);

// Null when the library is not found or cannot be loaded (not a library of this machine,
// truncated, over 64 MiB); its tables are read only after it has been checked to be a whole
// library. Every load is a module of its own until FreeLibrary (false for an unknown handle).
HMODULE LoadLibraryW(const wchar_t* name);
bool FreeLibrary(HMODULE module);

// Copies string `id` of the module's table into `buffer` (at most `size` - 1 characters and
// a NUL) and returns its length. An id whose group of 16 ids (id / 16) holds no string
// leaves the buffer untouched and gives 0; an id of a group with strings but none of its
// own gives "" and 0.
int LoadStringW(HMODULE module, std::uint32_t id, wchar_t* buffer, int size);

}  // namespace win
