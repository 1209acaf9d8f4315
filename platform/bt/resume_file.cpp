#include "platform/bt/resume_file.h"

#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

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
  fs::path temporary = path;
  temporary += ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (!out) {
      out.close();
      fs::remove(temporary, ec);
      return false;
    }
  }
  fs::rename(temporary, path, ec);
  if (!ec) return true;
  fs::remove(temporary, ec);
  return false;
}

}  // namespace bt
