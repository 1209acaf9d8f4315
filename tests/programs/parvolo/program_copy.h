#pragma once

#include <filesystem>

#include "platform/win/paths.h"

namespace test_support {

// The program and its files (skin archives, libraries, the local error page and the web
// engine's script extension in their folders beside the program, as installed) copied into a
// folder of the test's root, so its marker file is its own.
inline std::filesystem::path CopyProgram(const std::filesystem::path& program,
                                         const std::filesystem::path& web_extension) {
  namespace fs = std::filesystem;
  const fs::path folder = win::ParvoloRoot() / "app";
  fs::create_directories(folder);
  for (const auto& entry : fs::directory_iterator(program.parent_path())) {
    const fs::path& file = entry.path();
    const std::string ext = file.extension().string();
    if (entry.is_regular_file() && (file == program || ext == ".so" || ext == ".ui"))
      fs::copy_file(file, folder / file.filename(), fs::copy_options::overwrite_existing);
  }
  fs::create_directories(folder / "HTML");
  fs::copy_file(program.parent_path() / "HTML" / "404.html", folder / "HTML" / "404.html",
                fs::copy_options::overwrite_existing);
  fs::create_directories(folder / "web-extensions");
  fs::copy_file(web_extension, folder / "web-extensions" / web_extension.filename(),
                fs::copy_options::overwrite_existing);
  return folder / program.filename();
}

}  // namespace test_support
