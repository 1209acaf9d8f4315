#include "platform/bt/resume_file.h"

#include <fstream>
#include <iterator>
#include <sstream>
#include <string_view>
#include <system_error>

#include "platform/win/atomic_file.h"

namespace bt {
namespace fs = std::filesystem;

fs::path ResumeFileOf(const fs::path& status_folder, const lt::info_hash_t& hashes) {
  std::ostringstream name;
  name << hashes.get_best() << ".resume";
  return status_folder / name.str();
}

std::optional<std::vector<char>> ReadWholeFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

bool WriteFileAtomically(const fs::path& path, const std::vector<char>& bytes) {
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  return win::WriteFileAtomically(path, std::string_view(bytes.data(), bytes.size()));
}

}  // namespace bt
