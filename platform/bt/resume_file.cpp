/*
 * Names, reads and writes the resume-data files in a download's status folder, one file per
 * torrent, named after its best info hash. It can also scan a folder for any file whose decoded
 * data records every piece. Writing creates the folder first and leaves the
 * temporary-file-and-rename step to win::WriteFileAtomically.
 */
#include "platform/bt/resume_file.h"

#include <fstream>
#include <iterator>
#include <sstream>
#include <string_view>
#include <system_error>

#include <libtorrent/add_torrent_params.hpp>
#include <libtorrent/read_resume_data.hpp>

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
  // The extra parentheses make this a variable built from an iterator range rather than a function
  // declaration.
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

bool HoldsCompleteDownload(const fs::path& status_folder) {
  std::error_code ec;
  // A missing folder sets ec and gives an empty loop, so the result is false; unreadable or
  // undecodable files are skipped.
  for (const auto& entry : fs::directory_iterator(status_folder, ec)) {
    if (entry.path().extension() != ".resume") continue;
    const auto bytes = ReadWholeFile(entry.path());
    if (!bytes) continue;
    lt::error_code read_error;
    const lt::add_torrent_params params = lt::read_resume_data(*bytes, read_error);
    if (!read_error && params.have_pieces.size() > 0 && params.have_pieces.all_set()) return true;
  }
  return false;
}

bool WriteFileAtomically(const fs::path& path, const std::vector<char>& bytes) {
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  return win::WriteFileAtomically(path, std::string_view(bytes.data(), bytes.size()));
}

}  // namespace bt
