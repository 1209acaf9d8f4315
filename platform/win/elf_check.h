// Shared libraries read as data: whether a file's bytes are a whole shared library for this
// machine, checked before its tables are trusted (a truncated library would send a reader of
// them out of the file), and the bytes of a data symbol it exports.
#pragma once

#include <optional>
#include <string_view>

namespace win {

// True for an ELF shared object of the running program's class, byte order and machine whose
// program headers, loaded segments and section headers all lie inside `image`.
bool IsCompleteSharedLibrary(std::string_view image);

// The bytes of the defined data object `name` among the library's dynamic symbols, found
// through its section headers; none when it has no such symbol or its tables do not fit
// `image`.
std::optional<std::string_view> DynamicObjectBytes(std::string_view image, std::string_view name);

}  // namespace win
