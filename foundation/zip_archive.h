// Packing folders into zip files and unpacking them, over minizip. Paths are Windows
// paths; entry names are stored in the ANSI code page (read as UTF-8 when flagged so).
#pragma once

#include <minizip/unzip.h>
#include <minizip/zip.h>

#include <string>

namespace foundation {

// Creates zip_path (replacing an existing file only when packing succeeded) and adds what
// the search pattern `source` finds: a folder path adds the folder itself as the top entry,
// "folder\*" adds its contents. False when the zip cannot be made or any entry fails; the
// previous file at zip_path is then left as it was.
bool ZipFolder(const std::wstring& source, const std::wstring& zip_path);

// Adds everything the pattern finds, recursively, with entry names starting with `prefix`.
bool ZipAddFolder(zipFile zip, const std::wstring& prefix, const std::wstring& pattern);

// Adds one file, or one folder entry (name ending with "/") when the path is a folder.
bool ZipAddFile(zipFile zip, const std::wstring& entry_name, const std::wstring& path);

// Extracts every entry below target_folder (created with its parents). True only when all
// entries were extracted; an entry naming a place outside the folder, a damaged archive or
// a CRC mismatch fails. Files extracted before a failing entry stay.
bool UnzipToFolder(const std::wstring& zip_path, const std::wstring& target_folder);

// Extracts the entry the reader stands on; target_folder ends with "\".
bool UnzipCurrentEntry(unzFile unzip, const std::wstring& target_folder);

// Conversions with a code page; a failed or empty conversion gives "".
std::wstring CStringAToW(const std::string& text, unsigned code_page);
std::string CStringWToA(const std::wstring& text, unsigned code_page);

}  // namespace foundation
