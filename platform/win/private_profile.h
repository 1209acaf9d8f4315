// Private-profile (INI) files with the Win32 meanings: GetPrivateProfileStringW,
// GetPrivateProfileIntW, GetPrivateProfileSectionNamesW and WritePrivateProfileStringW.
//
// Files are named by Windows paths (a name without a folder lies in C:\Windows). Section
// and key names match without regard to letter case; values are read with surrounding
// blanks removed and one pair of matching quotes stripped. Files are kept as UTF-8 and every
// write replaces the file atomically, so a reader sees the file before or after a write,
// never a part of it. Writers in one process are serialised. A file that cannot be read or
// parsed reads as empty (every value its default); it is never a crash.
#pragma once

#include <cstdint>

namespace win {

// GetPrivateProfileStringW.
// - `section` null: the section names, each ended by a NUL, the list ended by another NUL.
// - `key` null: the key names of `section`, in the same form.
// - otherwise the key's value, or `default_value` (null is "", trailing blanks removed)
//   when the file, section or key is missing.
// Returns the number of characters copied, the terminating NUL not counted. A value longer
// than the buffer is cut to `size` - 1 characters (the result is then `size` - 1); a list
// that does not fit ends in two NULs and the result is `size` - 2. A null buffer or a size
// of 0 copies nothing and gives 0.
std::uint32_t GetPrivateProfileString(const wchar_t* section, const wchar_t* key,
                                      const wchar_t* default_value, wchar_t* buffer,
                                      std::uint32_t size, const wchar_t* file_name);

// GetPrivateProfileIntW: the decimal value of the key (leading blanks and a sign accepted,
// reading stops at the first other character); `default_value` when the key is missing or
// empty; 0 for a negative value.
std::uint32_t GetPrivateProfileInt(const wchar_t* section, const wchar_t* key,
                                   int default_value, const wchar_t* file_name);

// GetPrivateProfileSectionNamesW: as GetPrivateProfileString with a null section.
std::uint32_t GetPrivateProfileSectionNames(wchar_t* buffer, std::uint32_t size,
                                            const wchar_t* file_name);

// WritePrivateProfileStringW: sets `key` in `section` to `value`, creating the section and
// the file (not its folder) when missing. A null `value` deletes the key, a null `key`
// deletes the whole section. False when the file cannot be written, when `section` is
// null, or when a name or the value holds a line break (which would change other entries),
// a key holds "=" or a section name holds "]".
bool WritePrivateProfileString(const wchar_t* section, const wchar_t* key, const wchar_t* value,
                               const wchar_t* file_name);

}  // namespace win
