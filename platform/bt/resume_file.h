// Resume data files in a download's status folder.
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include <libtorrent/info_hash.hpp>

namespace bt {

// <status folder>/<info hash in hex>.resume
std::filesystem::path ResumeFileOf(const std::filesystem::path& status_folder,
                                   const lt::info_hash_t& hashes);

std::optional<std::vector<char>> ReadWholeFile(const std::filesystem::path& path);
// True when a resume file in the status folder records every piece of its download.
bool HoldsCompleteDownload(const std::filesystem::path& status_folder);
// Writes through a temporary file and a rename, creating the folder when missing.
bool WriteFileAtomically(const std::filesystem::path& path, const std::vector<char>& bytes);

}  // namespace bt
