// Puts the language library's string libraries where it looks for them in a test's root
// (the system folder of drive C).
#pragma once

#include <filesystem>
#include <string>

#include "platform/win/paths.h"

namespace test_support {

inline std::filesystem::path StringLibraryFolder() { return *win::ToHostPath(L"C:\\Windows\\System32"); }

inline void PlaceStringLibrary(const std::filesystem::path& file, const std::string& name) {
  std::filesystem::create_directories(StringLibraryFolder());
  std::filesystem::copy_file(file, StringLibraryFolder() / name, std::filesystem::copy_options::overwrite_existing);
}

}  // namespace test_support
