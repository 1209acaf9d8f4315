// Reading RAR archives (RAR 4 and RAR 5; compressed, solid and multi-volume) through
// libarchive, with the archive library's operations and result numbers: open an archive,
// read the next entry's header, skip or unpack that entry, a progress callback, close.
//
// Unpacking is confined to the destination folder: an entry whose name holds "..", starts
// with "/" or "\" or names a drive ("C:"), or a link that leads out of the folder, is
// refused with ERAR_ECREATE and nothing is written for it; nothing is written through a
// link met on the way. Encrypted entries are refused with ERAR_MISSING_PASSWORD (there is
// no password prompt). Names that differ only in letter case meet in one file or folder, as on
// Windows (each folder is read once for that). Narrow paths are ANSI Windows paths
// ("C:\Games\x\").
#pragma once

#include <cstdint>
#include <string>

namespace unrar {

// What one archive's unpacking may write: entries and bytes of all its entries together. An
// entry is also never written past the size its header records. Past a bound the entry is
// refused with ERAR_ECREATE (an entry growing past its recorded size: ERAR_BAD_DATA) and its
// partial file removed.
struct ExtractionLimits {
  std::uint64_t max_entries = 1u << 20;
  std::uint64_t max_total_bytes = std::uint64_t{2} << 30;
};

// Results.
inline constexpr int ERAR_SUCCESS = 0;
inline constexpr int ERAR_END_ARCHIVE = 10;
inline constexpr int ERAR_NO_MEMORY = 11;
inline constexpr int ERAR_BAD_DATA = 12;
inline constexpr int ERAR_BAD_ARCHIVE = 13;
inline constexpr int ERAR_UNKNOWN_FORMAT = 14;
inline constexpr int ERAR_EOPEN = 15;
inline constexpr int ERAR_ECREATE = 16;
inline constexpr int ERAR_ECLOSE = 17;
inline constexpr int ERAR_EREAD = 18;
inline constexpr int ERAR_EWRITE = 19;
inline constexpr int ERAR_SMALL_BUF = 20;
inline constexpr int ERAR_UNKNOWN = 21;
inline constexpr int ERAR_MISSING_PASSWORD = 22;

// Open modes and operations. Both modes allow every operation; RAR_OM_LIST reads in small
// blocks, for walking the headers (skipped data is seeked over, not read), RAR_OM_EXTRACT in
// large ones, for unpacking.
inline constexpr unsigned RAR_OM_LIST = 0;
inline constexpr unsigned RAR_OM_EXTRACT = 1;
inline constexpr int RAR_SKIP = 0;
inline constexpr int RAR_TEST = 1;
inline constexpr int RAR_EXTRACT = 2;

// Callback messages; the callback returns 0 to go on and -1 to stop the operation.
inline constexpr unsigned UCM_CHANGEVOLUME = 0;
inline constexpr unsigned UCM_PROCESSDATA = 1;  // p1 the block's address, p2 its size
inline constexpr unsigned UCM_NEEDPASSWORD = 2;
using UnrarCallback = int (*)(unsigned message, std::intptr_t user_data, std::intptr_t p1,
                              std::intptr_t p2);

// Header flags.
inline constexpr unsigned RHDF_ENCRYPTED = 0x04;
inline constexpr unsigned RHDF_SOLID = 0x10;
inline constexpr unsigned RHDF_DIRECTORY = 0x20;

struct HeaderData {
  std::string file_name;  // ANSI, "\" between folders
  std::uint64_t unpacked_size = 0;
  unsigned flags = 0;
};

struct OpenArchiveData {
  std::string archive_name;  // ANSI Windows path of the archive (the first volume of a set)
  unsigned open_mode = RAR_OM_LIST;
  std::size_t comment_buffer_size = 0;  // accepted; comments are not read
  UnrarCallback callback = nullptr;
  std::intptr_t user_data = 0;
  int open_result = ERAR_SUCCESS;  // out
};

class Archive;

// Opens the archive and reads its first header. Null with `open_result` set on failure:
// ERAR_EOPEN (cannot be opened), ERAR_BAD_ARCHIVE (not a RAR archive), ERAR_MISSING_PASSWORD
// (encrypted headers), ERAR_BAD_DATA (damaged). The volumes that follow a first volume
// named "*.partN.rar" (any width of N) or "*.rar" with "*.r00", "*.r01", ... are read with it.
Archive* RAROpenArchiveEx(OpenArchiveData& data);
// 0 with the next entry's header; ERAR_END_ARCHIVE after the last one; ERAR_BAD_DATA or
// ERAR_MISSING_PASSWORD when the header cannot be read.
int RARReadHeader(Archive* archive, HeaderData* header);
// Skips, tests or unpacks the entry whose header was read last into `dest_path` (an existing
// or creatable folder, ANSI Windows path). Renaming on the way (`dest_name`) is not offered:
// a non-empty one gives ERAR_ECREATE. Unpacking reports each block to the callback.
int RARProcessFile(Archive* archive, int operation, const std::string& dest_path,
                   const std::string& dest_name);
void RARSetCallback(Archive* archive, UnrarCallback callback, std::intptr_t user_data);
// Every archive starts with the default ExtractionLimits.
void RARSetExtractionLimits(Archive* archive, const ExtractionLimits& limits);
int RARCloseArchive(Archive* archive);

// Additions of this layer: the cause of the last failure as text (for logs), and the removal
// of everything the archive's unpacking created so far (files, links, then the folders it
// made, newest first), used when an installation fails half-way.
std::string RARGetErrorText(const Archive* archive);
void RARRemoveCreated(Archive* archive);

}  // namespace unrar
