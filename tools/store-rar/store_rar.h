// Writes RAR 5 archives of stored (uncompressed) entries: files, folders and links. Used to
// make game packages for the demo catalogue, the installer tests and the benchmark.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace store_rar {

enum class EntryKind { kFile, kFolder, kSymlink, kHardlink };

struct Entry {
  std::string name;  // UTF-8, "/" between folders; written as given (tests use hostile ones)
  EntryKind kind = EntryKind::kFile;
  std::string data;         // file contents
  std::string link_target;  // symlink or hard link target
  std::uint32_t mode = 0;   // Unix mode bits; 0 for the kind's default
};

class Writer {
 public:
  // Opens `path` for writing (replacing it); ok() tells whether that worked.
  explicit Writer(const std::filesystem::path& path);
  ~Writer();
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  bool ok() const { return file_ != nullptr; }
  // Appends one entry; false when a write fails.
  bool Add(const Entry& entry);
  // Appends a file entry whose header records `recorded_size` as its unpacked size, whatever
  // its data (tests write lying headers with it).
  bool Add(const Entry& entry, std::uint64_t recorded_size);
  // Appends a file entry whose contents are `size` bytes read from `source`.
  bool AddFile(const std::string& name, const std::filesystem::path& source);
  // Writes the end-of-archive block and closes the file; false when anything failed.
  bool Finish();

 private:
  bool WriteHeader(const std::string& body, std::uint64_t data_size);
  bool Write(const void* bytes, std::size_t size);

  std::FILE* file_ = nullptr;
  bool failed_ = false;
};

// Writes a whole archive of `entries` to `path`.
bool WriteArchive(const std::filesystem::path& path, const std::vector<Entry>& entries);

// Packs every file, folder and link below `folder` (names relative to it). False on failure.
bool PackFolder(const std::filesystem::path& folder, const std::filesystem::path& archive);

}  // namespace store_rar
