// Small files for tests that start programs: scripts and other files written into a test's
// own folder on drive C.
#pragma once

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/win/paths.h"

namespace test_support {

// A fresh folder C:\<name> (Windows path) and its host path.
struct TestFolder {
  std::wstring windows;
  std::filesystem::path host;

  explicit TestFolder(const std::wstring& name) : windows(L"C:\\" + name) {
    host = *win::ToHostPath(windows);
    std::filesystem::remove_all(host);
    std::filesystem::create_directories(host);
  }
  std::wstring Windows(const std::wstring& file) const { return windows + L"\\" + file; }
  std::filesystem::path Host(const std::string& file) const { return host / file; }
};

inline void WriteFile(const std::filesystem::path& path, const std::string& content,
                      mode_t mode = 0644) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
  chmod(path.c_str(), mode);
}

// An executable shell script with the given body.
inline void WriteScript(const std::filesystem::path& path, const std::string& body) {
  WriteFile(path, "#!/bin/sh\n" + body, 0755);
}

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}
// The file at a Windows path; empty when the path does not map or the file is missing.
inline std::string ReadWindowsFile(const std::wstring& windows_path) {
  const auto host = win::ToHostPath(windows_path);
  return host ? ReadFile(*host) : std::string();
}

// Sets PATH for the lifetime of the object.
class ScopedPath {
 public:
  explicit ScopedPath(const std::string& value) {
    const char* old = std::getenv("PATH");
    had_ = old != nullptr;
    if (had_) old_ = old;
    setenv("PATH", value.c_str(), 1);
  }
  ~ScopedPath() {
    if (had_) setenv("PATH", old_.c_str(), 1);
    else unsetenv("PATH");
  }
  ScopedPath(const ScopedPath&) = delete;
  ScopedPath& operator=(const ScopedPath&) = delete;

 private:
  bool had_ = false;
  std::string old_;
};

}  // namespace test_support
