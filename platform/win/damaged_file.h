// A file found damaged is kept aside beside itself, never overwritten: renamed to
// "<name>.damaged-<local date and time to the microsecond>" (later copies sort later), the
// newest few copies of that name kept, with one log line saying what it was and why.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string_view>

namespace win {

// Damaged copies of one file kept beside it; older ones are removed.
inline constexpr std::size_t kKeptDamagedCopies = 3;

struct DamagedFile {
  std::filesystem::path path{};
  std::string_view what{};         // "settings file", "registry store", ...
  std::string_view reason{};       // why it is damaged
  std::string_view consequence{};  // what happens instead, e.g. "a new one is made"
  // Files named "<path><suffix>" that belong to it (journals) and move with it.
  std::initializer_list<std::string_view> companions = {};
};

// Renames the file aside and logs it. Returns its new path; nullopt when it cannot be
// moved (also logged).
std::optional<std::filesystem::path> SetAsideDamagedFile(const DamagedFile& file);

}  // namespace win
