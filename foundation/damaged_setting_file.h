// A settings file that cannot be read as an INI file at all: found at start, kept aside under
// another name, so that a sound file is written in its place. A file with unknown keys, odd
// values or text in the ANSI code page is not damaged.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace foundation {

// Why the bytes cannot be an INI file ("" when they can): control characters (NULs among
// them) or no section header at all for their settings. An empty file is not damaged.
std::string SettingFileDamage(std::string_view bytes);

// When the file at `path` is damaged: sets it aside (win::SetAsideDamagedFile) and logs why. Returns the new path; nullopt when
// the file is sound, missing or cannot be moved (logged).
std::optional<std::filesystem::path> SetAsideDamagedSettingFile(const std::filesystem::path& path);

}  // namespace foundation
