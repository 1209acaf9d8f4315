// The end records of a zip file's central directory: what they say, and the zip64 records a
// writer must add when the entry count does not fit the classic end record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>

namespace foundation {

// Fixed part of a central directory file header, in bytes.
inline constexpr std::size_t kZipDirectoryHeaderBytes = 46;

struct ZipDirectoryEnd {
  std::uint64_t entries = 0;           // the total entry count the records give
  std::uint64_t directory_bytes = 0;   // size of the central directory
  std::uint64_t directory_offset = 0;  // as recorded (relative to the archive's start)
  bool zip64 = false;                  // taken from a zip64 end record
};

// Reads the end records (a zip64 end record when its locator is there). Nothing when the
// file has no end record or a locator points at no zip64 record.
std::optional<ZipDirectoryEnd> ReadZipDirectoryEnd(const std::filesystem::path& file);

// Whether `walked` entries are the count the records give: the same number, or, in a classic
// end record only, its 16-bit field saturated (0xFFFF) or wrapped, as older writers left it.
bool EntryCountMatches(const ZipDirectoryEnd& end, std::uint64_t walked);

// Gives an archive that holds 65,535 entries or more, written with a classic end record only,
// the zip64 end record and locator (the count counted from the central directory). A file
// that needs nothing is left as it is. False when the file cannot be read or written.
bool AddZip64EndWhenNeeded(const std::filesystem::path& file);

}  // namespace foundation
