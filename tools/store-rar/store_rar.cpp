/*
 * Builds a RAR 5 archive block by block: the constructor writes the signature and the main header,
 * each Add or AddFile writes one file block followed by its stored bytes, and Finish writes the
 * end block and closes the file. Every block goes through WriteHeader, which puts a vint size and
 * a CRC32 in front of the body. Every byte goes through Write, whose failed_ flag is sticky, so
 * once a write fails every later write and Finish return false. FileBlock lays out the fields that
 * the in-memory and the streamed file paths share.
 */
#include "tools/store-rar/store_rar.h"

#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>

namespace store_rar {
namespace {

// The format's fixed signature, written once at the start by the constructor.
constexpr unsigned char kSignature[] = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x01, 0x00};

// Block types and flags of the format.
constexpr std::uint64_t kMainHeader = 1;
constexpr std::uint64_t kFileHeader = 2;
constexpr std::uint64_t kEndHeader = 5;
constexpr std::uint64_t kHasExtra = 0x0001;
constexpr std::uint64_t kHasData = 0x0002;
// File flags, kept apart from the block flags above: they share values such as 0x0001 but go into
// the file-specific flags field.
constexpr std::uint64_t kFileIsFolder = 0x0001;
constexpr std::uint64_t kFileHasTime = 0x0002;
constexpr std::uint64_t kFileHasCrc = 0x0004;
constexpr std::uint64_t kHostUnix = 1;
// Extra-record type for links; the two constants below choose its redirection kind.
constexpr std::uint64_t kExtraRedirection = 5;
constexpr std::uint64_t kRedirectUnixSymlink = 1;
constexpr std::uint64_t kRedirectHardlink = 4;

// Seven bits per byte, lowest first, with the high bit set while more bytes follow: 300 becomes
// 0xAC 0x02, and 0 still writes one 0x00 byte because of the do-while.
void PutVint(std::string& out, std::uint64_t value) {
  do {
    unsigned char byte = value & 0x7F;
    value >>= 7;
    if (value != 0) byte |= 0x80;
    out.push_back(static_cast<char>(byte));
  } while (value != 0);
}

// Little-endian: 0x12345678 is written as 78 56 34 12.
void PutU32(std::string& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// zlib CRC32 of the whole string, started from 0.
std::uint32_t Crc(const std::string& bytes) {
  return static_cast<std::uint32_t>(
      crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

// The body of a file block after the common fields: file fields, name and extra area.
std::string FileBlock(const Entry& entry, std::uint64_t data_size, std::uint32_t data_crc,
                      std::uint64_t recorded_size) {
  // Only links get an extra area: one redirection record of type, kind, flags 0 and the target,
  // preceded by the record's own size.
  std::string extra;
  if (entry.kind == EntryKind::kSymlink || entry.kind == EntryKind::kHardlink) {
    std::string record;
    PutVint(record, kExtraRedirection);
    PutVint(record, entry.kind == EntryKind::kSymlink ? kRedirectUnixSymlink : kRedirectHardlink);
    PutVint(record, 0);
    PutVint(record, entry.link_target.size());
    record += entry.link_target;
    PutVint(extra, record.size());
    extra += record;
  }
  // A zero mode takes the kind's default; a hard link falls into the default case and gets a
  // regular file's 0644.
  std::uint32_t mode = entry.mode;
  if (mode == 0) {
    switch (entry.kind) {
      case EntryKind::kFolder: mode = S_IFDIR | 0755; break;
      case EntryKind::kSymlink: mode = S_IFLNK | 0777; break;
      default: mode = S_IFREG | 0644; break;
    }
  }
  // Every entry records a time; folders set the folder flag and every other kind the CRC flag, so
  // links written by Add record a CRC of 0.
  std::uint64_t file_flags = kFileHasTime;
  if (entry.kind == EntryKind::kFolder) file_flags |= kFileIsFolder;
  else file_flags |= kFileHasCrc;

  std::string block;
  PutVint(block, kFileHeader);
  // The data size is always present in a file block, even when it is 0.
  PutVint(block, (extra.empty() ? 0 : kHasExtra) | kHasData);
  if (!extra.empty()) PutVint(block, extra.size());
  PutVint(block, data_size);
  PutVint(block, file_flags);
  // Only a file records recorded_size as its unpacked size, and Add lets that differ from the
  // bytes actually written.
  PutVint(block, entry.kind == EntryKind::kFile ? recorded_size : 0);
  PutVint(block, mode);
  // The time written is the moment of writing, not the source's modification time.
  PutU32(block, static_cast<std::uint32_t>(std::time(nullptr)));
  if (file_flags & kFileHasCrc) PutU32(block, data_crc);
  PutVint(block, 0);  // compression: version 0, stored
  PutVint(block, kHostUnix);
  PutVint(block, entry.name.size());
  block += entry.name;
  block += extra;
  return block;
}

}  // namespace

// If fopen fails, ok() is false and nothing is written; if the signature or main header write
// fails, failed_ is set instead, so ok() stays true but every later Add and Finish returns false.
Writer::Writer(const std::filesystem::path& path) {
  file_ = std::fopen(path.c_str(), "wb");
  if (file_ == nullptr) return;
  std::string main;
  PutVint(main, kMainHeader);
  PutVint(main, 0);  // no extra, no data
  PutVint(main, 0);  // archive flags
  if (!Write(kSignature, sizeof kSignature) || !WriteHeader(main, 0)) failed_ = true;
}

Writer::~Writer() {
  if (file_ != nullptr) std::fclose(file_);
}

// A zero-size write succeeds without touching the file, which lets Add pass entries that have no
// data.
bool Writer::Write(const void* bytes, std::size_t size) {
  if (failed_ || file_ == nullptr) return false;
  if (size > 0 && std::fwrite(bytes, 1, size, file_) != size) failed_ = true;
  return !failed_;
}

// The second argument is not read; the size field counts only the body, and the CRC covers that
// size field together with the body.
bool Writer::WriteHeader(const std::string& body, std::uint64_t) {
  std::string sized;
  PutVint(sized, body.size());
  sized += body;
  std::string header;
  PutU32(header, Crc(sized));
  header += sized;
  return Write(header.data(), header.size());
}

bool Writer::Add(const Entry& entry) { return Add(entry, entry.data.size()); }

// Only files write data: for folders and links the data string is ignored and the header records
// size 0.
bool Writer::Add(const Entry& entry, std::uint64_t recorded_size) {
  const std::uint64_t data_size = entry.kind == EntryKind::kFile ? entry.data.size() : 0;
  const std::uint32_t crc = entry.kind == EntryKind::kFile ? Crc(entry.data) : 0;
  return WriteHeader(FileBlock(entry, data_size, crc, recorded_size), data_size) &&
         Write(entry.data.data(), static_cast<std::size_t>(data_size));
}

// Streams the file in 1 MiB chunks rather than loading it whole; since the header carries the CRC
// before the data, the file is read twice, and a 2.5 MiB file is read as 1, 1 and 0.5 MiB in each
// pass.
bool Writer::AddFile(const std::string& name, const std::filesystem::path& source) {
  std::ifstream in(source, std::ios::binary);
  if (!in) return false;
  std::error_code error;
  const std::uint64_t size = std::filesystem::file_size(source, error);
  if (error) return false;
  // First pass: the checksum; second pass: the bytes.
  std::vector<char> buffer(1 << 20);
  uLong crc = crc32(0L, Z_NULL, 0);
  std::uint64_t left = size;
  while (left > 0) {
    const std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(left, buffer.size()));
    if (!in.read(buffer.data(), static_cast<std::streamsize>(chunk))) return false;
    crc = crc32(crc, reinterpret_cast<const Bytef*>(buffer.data()), static_cast<uInt>(chunk));
    left -= chunk;
  }
  Entry entry;
  entry.name = name;
  struct stat st {};
  // The full st_mode, type bits included; if stat fails, mode stays 0 and FileBlock uses S_IFREG |
  // 0644.
  if (::stat(source.c_str(), &st) == 0) entry.mode = st.st_mode;
  if (!WriteHeader(FileBlock(entry, size, static_cast<std::uint32_t>(crc), size), size)) return false;
  // clear() drops the end-of-file state left by the first pass so that seekg can rewind.
  in.clear();
  in.seekg(0);
  left = size;
  while (left > 0) {
    const std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(left, buffer.size()));
    if (!in.read(buffer.data(), static_cast<std::streamsize>(chunk)) || !Write(buffer.data(), chunk))
      return false;
    left -= chunk;
  }
  return true;
}

// The file is closed even when the end block could not be written, and file_ is set to null so the
// destructor does not close it a second time.
bool Writer::Finish() {
  std::string end;
  PutVint(end, kEndHeader);
  PutVint(end, 0);
  PutVint(end, 0);  // last volume
  const bool written = WriteHeader(end, 0);
  const bool closed = file_ != nullptr && std::fclose(file_) == 0;
  file_ = nullptr;
  return written && closed && !failed_;
}

// Stops at the first entry that fails; the Writer's destructor then closes the file without an end
// block.
bool WriteArchive(const std::filesystem::path& path, const std::vector<Entry>& entries) {
  Writer writer(path);
  if (!writer.ok()) return false;
  for (const Entry& entry : entries)
    if (!writer.Add(entry)) return false;
  return writer.Finish();
}

bool PackFolder(const std::filesystem::path& folder, const std::filesystem::path& archive) {
  namespace fs = std::filesystem;
  std::error_code error;
  std::vector<fs::path> paths;
  // The walk only collects paths; sorting them makes the order repeatable and puts each folder
  // before the entries inside it, since a path sorts before any longer path that extends it.
  for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    paths.push_back(it->path());
  if (error) return false;
  std::sort(paths.begin(), paths.end());
  Writer writer(archive);
  if (!writer.ok()) return false;
  for (const fs::path& path : paths) {
    const std::string name = fs::relative(path, folder, error).generic_string();
    if (error) return false;
    // symlink_status does not follow links, so a link is stored as a link with its target text
    // rather than as what it points to.
    const fs::file_status status = fs::symlink_status(path, error);
    bool added = false;
    if (fs::is_symlink(status)) {
      added = writer.Add({name, EntryKind::kSymlink, {}, fs::read_symlink(path, error).string(), 0});
    } else if (fs::is_directory(status)) {
      added = writer.Add({name, EntryKind::kFolder, {}, {}, 0});
    } else if (fs::is_regular_file(status)) {
      added = writer.AddFile(name, path);
    }
    // Anything else below the folder, such as a FIFO or a socket, leaves added false and fails the
    // whole pack.
    if (!added) return false;
  }
  return writer.Finish();
}

}  // namespace store_rar
