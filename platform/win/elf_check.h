// Whether a file's bytes are a whole shared library for this machine, checked before its
// tables are trusted: a truncated library would send a reader of them out of the file.
#pragma once

#include <string_view>

namespace win {

// True for an ELF shared object of the running program's class, byte order and machine whose
// program headers, loaded segments and section headers all lie inside `image`.
bool IsCompleteSharedLibrary(std::string_view image);

}  // namespace win
