// Packing folders into zip files and unpacking them, over minizip. Paths are Windows
// paths; entry names are stored in the ANSI code page (read as UTF-8 when flagged so).
#pragma once

#include <minizip/unzip.h>
#include <minizip/zip.h>

#include <cstdint>
#include <string>

namespace foundation {

// How much one extraction may write: it fails, before writing past them, when the archive
// holds more entries or more bytes. Every extraction takes these unless told otherwise.
struct UnzipLimits {
  std::uint64_t max_entries = 1u << 20;
  std::uint64_t max_total_bytes = std::uint64_t{2} << 30;
};

struct UnzipOptions {
  UnzipLimits limits;
  // When not empty: every entry must lie inside this top folder (its first name part, letter
  // case ignored), or nothing is written.
  std::wstring top_folder;
  // Every extracted file reaches the disk before it takes its name.
  bool flush_files = false;
};

// Creates zip_path (replacing an existing file only when packing succeeded) and adds what
// the search pattern `source` finds: a folder path adds the folder itself as the top entry,
// "folder\*" adds its contents. Zip64 end records are written when the entry count needs
// them; the file is on disk before it takes zip_path's place. False when the zip cannot be
// made or any entry fails; the previous file at zip_path is then left as it was.
bool ZipFolder(const std::wstring& source, const std::wstring& zip_path);

// Adds everything the pattern finds, recursively, with entry names starting with `prefix`.
bool ZipAddFolder(zipFile zip, const std::wstring& prefix, const std::wstring& pattern);

// Adds one file, or one folder entry (name ending with "/") when the path is a folder.
bool ZipAddFile(zipFile zip, const std::wstring& entry_name, const std::wstring& path);

// Extracts every entry below target_folder (created with its parents). True only when all
// entries of the central directory were extracted. Every entry's name and the limits are
// checked before the first byte is written: a name outside the folder (absolute, a drive,
// a ".." part), a damaged directory, an entry count that does not match it, or more than
// the limits write nothing. A damaged entry or a CRC mismatch met while extracting fails
// then; files extracted before it stay.
bool UnzipToFolder(const std::wstring& zip_path, const std::wstring& target_folder);
bool UnzipToFolder(const std::wstring& zip_path, const std::wstring& target_folder,
                   const UnzipOptions& options);

// Extracts the entry the reader stands on; target_folder ends with "\".
bool UnzipCurrentEntry(unzFile unzip, const std::wstring& target_folder);

// Conversions with a code page; a failed or empty conversion gives "".
std::wstring CStringAToW(const std::string& text, unsigned code_page);
std::string CStringWToA(const std::wstring& text, unsigned code_page);

}  // namespace foundation
