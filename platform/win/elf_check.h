// Whether a file is a whole shared library for this machine, checked before the loader maps
// it: the loader trusts the file's tables, and a truncated library crashes it.
#pragma once

#include <filesystem>

namespace win {

// True for an ELF shared object of the running program's class, byte order and machine whose
// program headers, loaded segments and section headers all lie inside the file.
bool IsCompleteSharedLibrary(const std::filesystem::path& file);

}  // namespace win
