/*
 * Finds a zip file's end-of-central-directory record and reads its entry count, directory size and
 * directory offset. Those values come from the Zip64 end record when a Zip64 locator directly
 * precedes the classic record. ReadZipDirectoryEnd exposes what Locate finds, and
 * EntryCountMatches compares a walked entry count with the recorded one. AddZip64EndWhenNeeded
 * counts the directory headers itself when the classic 16-bit count reached 0xFFFF, then rewrites
 * the file's end in place.
 */
#include "foundation/zip_directory_end.h"

#include <fstream>
#include <string>
#include <vector>

namespace foundation {
namespace fs = std::filesystem;
namespace {

constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kZip64EndSignature = 0x06064b50;
constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr std::uint32_t kDirectoryHeaderSignature = 0x02014b50;
constexpr size_t kEndBytes = 22;
constexpr size_t kZip64EndBytes = 56;
constexpr size_t kZip64LocatorBytes = 20;
constexpr size_t kMaxCommentBytes = 0xFFFF;
constexpr std::uint16_t kZip64Version = 45;

// Reads a little-endian unsigned value of width bytes at offset at; for example, bytes 50 4B 05 06
// give 0x06054b50.
std::uint64_t Get(const std::string& bytes, size_t at, int width) {
  std::uint64_t value = 0;
  for (int i = width - 1; i >= 0; --i)
    value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<size_t>(i)]);
  return value;
}

// Appends value as width little-endian bytes; bits beyond width are dropped, so a 4-byte field
// keeps only the low 32 bits.
void Put(std::string& bytes, std::uint64_t value, int width) {
  for (int i = 0; i < width; ++i) bytes.push_back(static_cast<char>(value >> (8 * i) & 0xFF));
}

// False when size bytes cannot all be read starting at offset at.
bool ReadAt(std::ifstream& in, std::uint64_t at, size_t size, std::string* bytes) {
  bytes->assign(size, '\0');
  in.seekg(static_cast<std::streamoff>(at));
  return static_cast<bool>(in.read(bytes->data(), static_cast<std::streamsize>(size)));
}

// Keeps the classic record's file offset and comment length, which AddZip64EndWhenNeeded needs to
// rewrite the file's end.
struct EndLocation {
  std::uint64_t end_at = 0;  // offset of the classic end record
  ZipDirectoryEnd end;
  std::uint16_t comment_bytes = 0;
};

std::optional<EndLocation> Locate(const fs::path& file) {
  std::error_code ec;
  const std::uint64_t size = fs::file_size(file, ec);
  if (ec || size < kEndBytes) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  // The tail covers the largest classic record with its comment plus a Zip64 locator before it, 22
  // + 65535 + 20 = 65577 bytes, or the whole file when it is shorter.
  const std::uint64_t tail_bytes =
      std::min<std::uint64_t>(size, kEndBytes + kMaxCommentBytes + kZip64LocatorBytes);
  std::string tail;
  if (!ReadAt(in, size - tail_bytes, static_cast<size_t>(tail_bytes), &tail)) return std::nullopt;
  // The last end record whose comment reaches exactly to the end of the file.
  for (size_t at = tail.size() - kEndBytes + 1; at-- > 0;) {
    if (Get(tail, at, 4) != kEndSignature) continue;
    // The comment length at offset 20 must end the record exactly at the file's end; any other
    // signature match is skipped and the scan moves further back.
    if (at + kEndBytes + Get(tail, at + 20, 2) != tail.size()) continue;
    EndLocation found;
    // The file offset is the start of the tail plus the offset within it.
    found.end_at = size - tail_bytes + at;
    found.comment_bytes = static_cast<std::uint16_t>(Get(tail, at + 20, 2));
    // Classic fields: total entries at byte 10 (16 bits), directory size at 12 and directory
    // offset at 16 (32 bits each).
    found.end.entries = Get(tail, at + 10, 2);
    found.end.directory_bytes = Get(tail, at + 12, 4);
    found.end.directory_offset = Get(tail, at + 16, 4);
    // The at check keeps the locator lookup inside the tail; without a locator, the classic values
    // stand.
    if (at < kZip64LocatorBytes || Get(tail, at - kZip64LocatorBytes, 4) != kZip64LocatorSignature)
      return found;
    std::string record;
    // The locator holds the Zip64 end record's absolute file offset at its byte 8.
    const std::uint64_t record_at = Get(tail, at - kZip64LocatorBytes + 8, 8);
    // A locator that points at anything other than a Zip64 end record fails the whole lookup
    // instead of falling back to the classic values.
    if (!ReadAt(in, record_at, kZip64EndBytes, &record) || Get(record, 0, 4) != kZip64EndSignature)
      return std::nullopt;
    // Zip64 fields, 64 bits each: total entries at byte 32, directory size at 40 and directory
    // offset at 48.
    found.end.entries = Get(record, 32, 8);
    found.end.directory_bytes = Get(record, 40, 8);
    found.end.directory_offset = Get(record, 48, 8);
    found.end.zip64 = true;
    return found;
  }
  return std::nullopt;
}

// The number of headers in the central directory, walked by their sizes.
std::optional<std::uint64_t> CountDirectoryHeaders(const fs::path& file, const ZipDirectoryEnd& end) {
  std::ifstream in(file, std::ios::binary);
  std::string directory;
  if (!ReadAt(in, end.directory_offset, static_cast<size_t>(end.directory_bytes), &directory))
    return std::nullopt;
  std::uint64_t count = 0;
  size_t at = 0;
  while (at < directory.size()) {
    if (directory.size() - at < kZipDirectoryHeaderBytes ||
        Get(directory, at, 4) != kDirectoryHeaderSignature)
      return std::nullopt;
    // Each header's length is the fixed part plus the name, extra and comment lengths stored at
    // bytes 28, 30 and 32.
    at += kZipDirectoryHeaderBytes + Get(directory, at + 28, 2) + Get(directory, at + 30, 2) +
          Get(directory, at + 32, 2);
    ++count;
  }
  // A last header whose lengths reach past the directory's recorded size leaves at beyond the end
  // and fails.
  if (at != directory.size()) return std::nullopt;
  return count;
}

}  // namespace

std::optional<ZipDirectoryEnd> ReadZipDirectoryEnd(const fs::path& file) {
  const auto found = Locate(file);
  if (!found) return std::nullopt;
  return found->end;
}

bool EntryCountMatches(const ZipDirectoryEnd& end, std::uint64_t walked) {
  if (walked == end.entries) return true;
  if (end.zip64) return false;
  // A classic count may be saturated or wrapped: 70000 walked entries match a recorded 0xFFFF or
  // 70000 & 0xFFFF = 4464. Zip64 counts must match exactly.
  return walked > 0xFFFF && (end.entries == 0xFFFF || end.entries == (walked & 0xFFFF));
}

bool AddZip64EndWhenNeeded(const fs::path& file) {
  const auto found = Locate(file);
  if (!found) return false;
  // Nothing is added when the record is already Zip64 or the count stays below 0xFFFF.
  if (found->end.zip64 || found->end.entries < 0xFFFF) return true;
  const auto count = CountDirectoryHeaders(file, found->end);
  if (!count) return false;

  std::string records;
  // The Zip64 record takes the classic record's place, followed by the locator and a new classic
  // record.
  const std::uint64_t record_at = found->end_at;
  Put(records, kZip64EndSignature, 4);
  // Size of the rest of the record: 56 - 12 = 44, leaving out the signature and this 8-byte size
  // field.
  Put(records, kZip64EndBytes - 12, 8);
  Put(records, kZip64Version, 2);
  Put(records, kZip64Version, 2);
  Put(records, 0, 4);  // this disk
  Put(records, 0, 4);  // the disk holding the directory
  Put(records, *count, 8);
  Put(records, *count, 8);
  Put(records, found->end.directory_bytes, 8);
  Put(records, found->end.directory_offset, 8);
  Put(records, kZip64LocatorSignature, 4);
  Put(records, 0, 4);
  // The locator points back at the Zip64 record written at record_at.
  Put(records, record_at, 8);
  Put(records, 1, 4);  // disks in all
  Put(records, kEndSignature, 4);
  Put(records, 0, 2);
  Put(records, 0, 2);
  // Counts of 0xFFFF send readers to the Zip64 record; size and offset below keep only their low
  // 32 bits.
  Put(records, 0xFFFF, 2);
  Put(records, 0xFFFF, 2);
  Put(records, found->end.directory_bytes, 4);
  Put(records, found->end.directory_offset, 4);
  Put(records, 0, 2);  // the comment is dropped: this writer adds none

  std::fstream out(file, std::ios::binary | std::ios::in | std::ios::out);
  out.seekp(static_cast<std::streamoff>(record_at));
  if (!out.write(records.data(), static_cast<std::streamsize>(records.size())) || !out.flush())
    return false;
  out.close();
  std::error_code ec;
  // Truncation drops whatever the old record and comment left beyond the new records.
  fs::resize_file(file, record_at + records.size(), ec);
  return !ec;
}

}  // namespace foundation
