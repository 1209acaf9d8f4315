// Version texts and numbers of program files (GetFileVersionInfo over our version resources).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace foundation {

// The "FileVersion" text of a module's version resource; for several translations the last
// one that has the value wins. Empty when the file has no version resource. A bare file name is
// looked for in the program's folder, then the system and Windows folders, then the current
// folder; "X.exe" also finds a program built as "X".
std::wstring GetFileVersion(const std::wstring& path);

// The fixed part's file version (most and least significant words); false when the version
// cannot be read.
bool GetFixedFileVersion(const std::wstring& path, std::uint32_t& ms, std::uint32_t& ls);

// Compares two fixed versions as one unsigned 64-bit number each, high word first: -1, 0 or 1.
int CompareFileVersions(std::uint32_t ms_a, std::uint32_t ls_a, std::uint32_t ms_b,
                        std::uint32_t ls_b);

// The host file that a module path names, as the version functions find it.
std::optional<std::filesystem::path> ResolveModuleFile(const std::wstring& path);

}  // namespace foundation
