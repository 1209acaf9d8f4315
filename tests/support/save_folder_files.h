// Files for the cloud-save tests: Windows paths on the test's drive C, folder trees read
// back as maps, and zip files with entries of the test's choosing.
#pragma once

#include <minizip/zip.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "foundation/text_conversions.h"
#include "platform/win/paths.h"

namespace test_support {

// The host path of an ANSI Windows path.
inline std::filesystem::path HostOf(const std::string& ansi_path) {
  return win::ToHostPath(foundation::AnsiToWide(ansi_path)).value_or(std::filesystem::path());
}

inline void WriteHostFile(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

inline std::string ReadHostFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Every file below folder: relative path (with "/") -> content; folders end with "/".
inline std::map<std::string, std::string> FolderTree(const std::filesystem::path& folder) {
  std::map<std::string, std::string> tree;
  std::error_code error;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    const std::string relative = std::filesystem::relative(it->path(), folder).generic_string();
    if (it->is_directory())
      tree[relative + "/"] = "";
    else
      tree[relative] = ReadHostFile(it->path());
  }
  return tree;
}

// A zip with these entries (raw names; a name ending in "/" is a folder). False on failure.
inline bool WriteZip(const std::filesystem::path& path,
                     const std::vector<std::pair<std::string, std::string>>& entries) {
  std::filesystem::create_directories(path.parent_path());
  zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  if (zip == nullptr) return false;
  bool ok = true;
  for (const auto& [name, data] : entries) {
    zip_fileinfo info{};
    ok = ok && zipOpenNewFileInZip64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                     Z_DEFLATED, 6, 0) == ZIP_OK;
    ok = ok && (data.empty() || zipWriteInFileInZip(zip, data.data(),
                                                    static_cast<unsigned>(data.size())) == ZIP_OK);
    ok = ok && zipCloseFileInZip(zip) == ZIP_OK;
  }
  return zipClose(zip, nullptr) == ZIP_OK && ok;
}

}  // namespace test_support
