// Settings of this implementation read at start-up from the endpoint settings file.
#pragma once

#include <filesystem>

namespace parvolo {

// When the file holds both "DesKey" and "DesIv", they become the string cipher's settings.
// True when they were applied; a file without them, or with a key or IV that is not 8 bytes,
// leaves the cipher as it was.
bool ApplyImplementationSettings(const std::filesystem::path& settings_file);

}  // namespace parvolo
