// The language library's string libraries of both languages, put where it looks for them
// (the system folder of the test's drive C), as they lie beside the program.
#pragma once

#include <filesystem>

#include "platform/win/paths.h"

namespace test_support {

inline void PlaceStringLibraries() {
  const std::filesystem::path system = *win::ToHostPath(L"C:\\Windows\\System32");
  std::filesystem::create_directories(system);
  const auto options = std::filesystem::copy_options::overwrite_existing;
  std::filesystem::copy_file(PARVOLO_TRELISK, system / "Trelisk.so", options);
  std::filesystem::copy_file(PARVOLO_MORVANE, system / "Morvane.so", options);
}

}  // namespace test_support
