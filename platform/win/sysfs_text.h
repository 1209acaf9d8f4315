// Small readers of the one-value text files of /sys, /proc and /etc.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace win::sysfs {

// The file's text without leading and trailing white space; absent when unreadable.
std::optional<std::string> ReadTrimmed(const std::filesystem::path& path);

// ReadTrimmed, or "" when the file is unreadable.
std::string ReadTrimmedOrEmpty(const std::filesystem::path& path);

// The file's text as a number ("0x10de" as hex, else decimal); absent when it is not one.
std::optional<unsigned long long> ReadNumber(const std::filesystem::path& path);

}  // namespace win::sysfs
