#include "foundation/zip_archive.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

#include "foundation/file_helpers.h"
#include "foundation/scope_exit_call.h"
#include "foundation/zip_directory_end.h"
#include "foundation/zip_file_reader.h"
#include "platform/win/code_page.h"
#include "platform/win/file_system.h"
#include "platform/win/host_folder_index.h"
#include "platform/win/letter_case.h"
#include "platform/win/paths.h"

namespace foundation {
namespace fs = std::filesystem;
namespace {

constexpr size_t kPieceBytes = 4096;
constexpr size_t kMaxEntryNameBytes = 260;
constexpr int kCompressionLevel = 9;
constexpr uLong kUtf8NameFlag = 0x800;
constexpr std::uint64_t kZip64Threshold = 0xFFFFFFFFull;

// The host path of an archive path that the ANSI code page can represent.
std::optional<fs::path> ArchiveHostPath(const std::wstring& path) {
  bool lossy = false;
  win::EncodeCodePage(win::kCodePageAnsi, path, '?', &lossy);
  if (lossy || path.empty()) return std::nullopt;
  return win::ToHostPath(path);
}

// A temporary file beside `target`, removed unless kept.
class SiblingTempFile {
 public:
  explicit SiblingTempFile(const fs::path& target, const char* stem) {
    path_ = (target.parent_path() / (std::string(".") + stem + "-XXXXXX")).string();
    fd_ = ::mkostemp(path_.data(), O_CLOEXEC);
    if (fd_ < 0) path_.clear();
    else ::fchmod(fd_, 0644);
  }
  ~SiblingTempFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!path_.empty() && !kept_) ::unlink(path_.c_str());
  }
  SiblingTempFile(const SiblingTempFile&) = delete;
  SiblingTempFile& operator=(const SiblingTempFile&) = delete;

  bool ok() const { return !path_.empty(); }
  int fd() const { return fd_; }
  const std::string& path() const { return path_; }
  bool Close() {
    const bool closed = fd_ < 0 || ::close(fd_) == 0;
    fd_ = -1;
    return closed;
  }
  bool MoveTo(const fs::path& target) {
    kept_ = Close() && std::rename(path_.c_str(), target.c_str()) == 0;
    return kept_;
  }
  // MoveTo with the bytes on disk before the rename and the rename on disk after it.
  bool FlushAndMoveTo(const fs::path& target) {
    if (fd_ < 0) fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0 || ::fsync(fd_) != 0 || !MoveTo(target)) return false;
    const int folder = ::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return false;
    const bool synced = ::fsync(folder) == 0;
    ::close(folder);
    return synced;
  }

 private:
  std::string path_;
  int fd_ = -1;
  bool kept_ = false;
};

tm_zip ToZipTime(std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  if (local.tm_year < 80) return tm_zip{0, 0, 0, 1, 0, 1980};
  if (local.tm_year > 207) return tm_zip{58, 59, 23, 31, 11, 2107};
  return tm_zip{static_cast<uInt>(local.tm_sec), static_cast<uInt>(local.tm_min),
                static_cast<uInt>(local.tm_hour), static_cast<uInt>(local.tm_mday),
                static_cast<uInt>(local.tm_mon), static_cast<uInt>(local.tm_year + 1900)};
}

// The UTC offset in seconds at an instant; false when it cannot be had.
bool OffsetAt(std::time_t when, long* offset) {
  std::tm found{};
  if (localtime_r(&when, &found) == nullptr) return false;
  *offset = found.tm_gmtoff;
  return true;
}

// The local time of an entry as a time_t, as mktime reads it, without mktime's reading of
// the time zone's files on every call (once per entry): the offset comes from localtime_r,
// which reads the zone once per process (and again after tzset). Within a day of a change of
// the zone's offset (a skipped or repeated hour), mktime decides.
std::time_t FromZipTime(const tm_unz& when) {
  std::tm local{};
  local.tm_sec = static_cast<int>(when.tm_sec);
  local.tm_min = static_cast<int>(when.tm_min);
  local.tm_hour = static_cast<int>(when.tm_hour);
  local.tm_mday = static_cast<int>(when.tm_mday);
  local.tm_mon = static_cast<int>(when.tm_mon);
  local.tm_year = static_cast<int>(when.tm_year) - 1900;
  local.tm_isdst = -1;
  std::tm as_utc_fields = local;
  const std::time_t as_utc = timegm(&as_utc_fields);  // the local fields read as UTC
  constexpr std::time_t kDay = 24 * 60 * 60;
  long offset = 0;
  long before = 0;
  long after = 0;
  if (!OffsetAt(as_utc, &offset) || !OffsetAt(as_utc - offset - kDay, &before) ||
      !OffsetAt(as_utc - offset + kDay, &after) || before != offset || after != offset)
    return std::mktime(&local);
  return as_utc - offset;
}

// Where one entry goes: the folders of its name and the file name (empty for a folder entry).
struct EntryPlace {
  std::vector<std::wstring> folders;
  std::wstring file;
};

// The place of an entry name that stays inside the target folder: not absolute, no drive or
// stream (":"), no ".." part, no NUL; "/" and "\\" both separate, "." parts are skipped.
std::optional<EntryPlace> PlaceOf(const std::wstring& name) {
  if (name.empty() || name[0] == L'/' || name[0] == L'\\') return std::nullopt;
  if (name.find_first_of(std::wstring(L":\0", 2)) != std::wstring::npos) return std::nullopt;
  EntryPlace place;
  std::wstring piece;
  for (size_t at = 0; at <= name.size(); ++at) {
    if (at < name.size() && name[at] != L'/' && name[at] != L'\\') {
      piece.push_back(name[at]);
      continue;
    }
    if (piece == L"..") return std::nullopt;
    if (at == name.size()) {
      if (piece != L".") place.file = piece;
    } else if (!piece.empty() && piece != L".") {
      place.folders.push_back(piece);
    }
    piece.clear();
  }
  return place;
}

// The current entry's information and decoded name; false for a name of 260 bytes or more.
bool ReadEntryName(unzFile unzip, unz_file_info64* info, std::wstring* name) {
  char raw_name[kMaxEntryNameBytes] = {};
  if (unzGetCurrentFileInfo64(unzip, info, raw_name, sizeof raw_name, nullptr, 0, nullptr, 0) != UNZ_OK)
    return false;
  if (info->size_filename >= kMaxEntryNameBytes) return false;
  const std::string bytes(raw_name, info->size_filename);
  if (bytes.find('\0') != std::string::npos) return false;
  *name = CStringAToW(
      bytes, (info->flag & kUtf8NameFlag) != 0 ? win::kCodePageUtf8 : win::kCodePageAnsi);
  return true;
}

bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Copies the open entry's bytes to `fd`: no more than the entry's recorded size, and all of
// it, with the CRC checked (unzCloseCurrentFile); the file's times set from the entry's.
bool CopyEntry(unzFile unzip, const unz_file_info64& info, int fd, bool flush) {
  char piece[kPieceBytes];
  std::uint64_t total = 0;
  for (;;) {
    const int n = unzReadCurrentFile(unzip, piece, static_cast<unsigned>(sizeof piece));
    if (n < 0) return false;
    if (n == 0) break;
    if (total + static_cast<std::uint64_t>(n) > info.uncompressed_size) return false;
    if (!WriteAll(fd, piece, static_cast<size_t>(n))) return false;
    total += static_cast<std::uint64_t>(n);
  }
  if (total != info.uncompressed_size) return false;
  if (unzCloseCurrentFile(unzip) != UNZ_OK) return false;  // UNZ_CRCERROR among others
  const std::time_t when = FromZipTime(info.tmu_date);
  const timespec times[2] = {{when, 0}, {when, 0}};
  ::futimens(fd, times);
  return !flush || ::fsync(fd) == 0;
}

// Copies the open entry into a file at `target`. A file (or link) already there is replaced
// only when the whole entry was read and its CRC matched: the entry goes to a temporary file
// beside it first. Where nothing is there, the entry is written to a new file of that name
// (made exclusively, never through a link), removed again when the entry fails its checks.
bool ExtractFile(unzFile unzip, const unz_file_info64& info, const fs::path& target, bool flush) {
  const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd >= 0) {
    ::fchmod(fd, 0644);  // as the temporary file gets it, whatever the umask
    const bool copied = CopyEntry(unzip, info, fd, flush);
    if (::close(fd) == 0 && copied) return true;
    ::unlink(target.c_str());
    return false;
  }
  if (errno != EEXIST) return false;
  SiblingTempFile temp(target, "unzip");
  if (!temp.ok() || !CopyEntry(unzip, info, temp.fd(), flush)) return false;
  return temp.MoveTo(target);
}

// Whether the file is a well-formed archive without entries: only the end record (and its
// comment). The reader refuses to open such a file.
bool IsEmptyArchive(const fs::path& file) {
  constexpr size_t kEndRecordBytes = 22;
  std::error_code ec;
  const auto size = fs::file_size(file, ec);
  if (ec || size < kEndRecordBytes || size > kEndRecordBytes + 0xFFFF) return false;
  std::ifstream in(file, std::ios::binary);
  std::string bytes(static_cast<size_t>(size), '\0');
  if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) return false;
  auto u16 = [&](size_t at) {
    return static_cast<unsigned>(static_cast<unsigned char>(bytes[at])) |
           static_cast<unsigned>(static_cast<unsigned char>(bytes[at + 1])) << 8;
  };
  if (bytes.compare(0, 4, "PK\x05\x06") != 0) return false;
  for (size_t field = 4; field < 20; field += 2) {
    if (u16(field) != 0) return false;  // disks, entry counts, directory size and offset
  }
  return kEndRecordBytes + u16(20) == bytes.size();
}

}  // namespace

std::wstring CStringAToW(const std::string& text, unsigned code_page) {
  return text.empty() ? std::wstring() : win::DecodeCodePage(code_page, text);
}

std::string CStringWToA(const std::wstring& text, unsigned code_page) {
  return text.empty() ? std::string() : win::EncodeCodePage(code_page, text);
}

bool ZipFolder(const std::wstring& source, const std::wstring& zip_path) {
  const auto target = ArchiveHostPath(zip_path);
  if (!target) return false;
  SiblingTempFile temp(*target, "zip");
  if (!temp.ok() || !temp.Close()) return false;
  zipFile zip = zipOpen64(temp.path().c_str(), APPEND_STATUS_CREATE);
  if (zip == nullptr) return false;
  ScopeExitCall close_zip(zipClose, zip, static_cast<const char*>(nullptr));
  if (!ZipAddFolder(zip, L"", source)) return false;
  close_zip.Dismiss();
  if (zipClose(zip, nullptr) != ZIP_OK) return false;
  if (!AddZip64EndWhenNeeded(temp.path())) return false;
  return temp.FlushAndMoveTo(*target);
}

bool ZipAddFolder(zipFile zip, const std::wstring& prefix, const std::wstring& pattern) {
  const auto found = win::FindFiles(pattern);
  if (!found) return false;
  const auto last = pattern.find_last_of(L'\\');
  const std::wstring folder = last == std::wstring::npos ? L"" : pattern.substr(0, last + 1);
  for (const win::FindData& entry : *found) {
    if (entry.name == L"." || entry.name == L"..") continue;
    if (entry.attributes & win::FILE_ATTRIBUTE_DIRECTORY) {
      const std::wstring name = prefix + entry.name + L"/";
      if (!ZipAddFile(zip, name, folder + entry.name)) return false;
      if (!ZipAddFolder(zip, name, folder + entry.name + L"\\*")) return false;
    } else if (!ZipAddFile(zip, prefix + entry.name, folder + entry.name)) {
      return false;
    }
  }
  return true;
}

bool ZipAddFile(zipFile zip, const std::wstring& entry_name, const std::wstring& path) {
  const auto data = win::GetFileInformation(path);
  const auto host = win::ToHostPath(path);
  if (!data || !host || entry_name.empty()) return false;
  const bool is_folder = (data->attributes & win::FILE_ATTRIBUTE_DIRECTORY) != 0;

  // Non-blocking, so that a pipe cannot stall the walk; only files and folders are packed.
  const int fd =
      ::open(host->c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | (is_folder ? O_DIRECTORY : 0));
  if (fd < 0) return false;
  ScopeExitCall close_file(::close, fd);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))) return false;

  zip_fileinfo info{};
  info.tmz_date = ToZipTime(st.st_mtim.tv_sec);
  info.internal_fa = 0;
  info.external_fa = data->attributes;
  const std::string name = CStringWToA(entry_name, win::kCodePageAnsi);
  const std::uint64_t size = is_folder ? 0 : static_cast<std::uint64_t>(st.st_size);
  if (zipOpenNewFileInZip3_64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                              kCompressionLevel, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY,
                              nullptr, 0, size >= kZip64Threshold ? 1 : 0) != ZIP_OK)
    return false;
  ScopeExitCall close_entry(zipCloseFileInZip, zip);

  std::vector<char> piece(kPieceBytes);
  for (std::uint64_t done = 0; done < size;) {
    const size_t want = static_cast<size_t>(std::min<std::uint64_t>(piece.size(), size - done));
    const ssize_t n = ::read(fd, piece.data(), want);
    if (n <= 0) return false;
    if (zipWriteInFileInZip(zip, piece.data(), static_cast<unsigned>(n)) != ZIP_OK) return false;
    done += static_cast<std::uint64_t>(n);
  }
  close_entry.Dismiss();
  return zipCloseFileInZip(zip) == ZIP_OK;
}

bool UnzipToFolder(const std::wstring& zip_path, const std::wstring& target_folder) {
  return UnzipToFolder(zip_path, target_folder, UnzipOptions{});
}

namespace {

// The places of every entry in archive order, when the central directory is whole, every
// name stays inside the target (and inside options.top_folder when set) and the archive
// stays within the limits.
std::optional<std::vector<EntryPlace>> PlanExtraction(unzFile unzip, const fs::path& archive,
                                                      const UnzipOptions& options) {
  const auto end = ReadZipDirectoryEnd(archive);
  if (!end || end->entries > options.limits.max_entries) return std::nullopt;
  std::vector<EntryPlace> places;
  std::uint64_t directory_bytes = 0;
  std::uint64_t total_bytes = 0;
  if (unzGoToFirstFile(unzip) != UNZ_OK) return std::nullopt;
  for (;;) {
    unz_file_info64 info{};
    std::wstring name;
    if (!ReadEntryName(unzip, &info, &name)) return std::nullopt;
    auto place = PlaceOf(name);
    if (!place) return std::nullopt;
    if (!options.top_folder.empty() &&
        (place->folders.empty() || !win::EqualIgnoringCase(place->folders[0], options.top_folder)))
      return std::nullopt;
    places.push_back(std::move(*place));
    total_bytes += info.uncompressed_size;
    if (places.size() > options.limits.max_entries || total_bytes > options.limits.max_total_bytes)
      return std::nullopt;
    directory_bytes += kZipDirectoryHeaderBytes + info.size_filename + info.size_file_extra +
                       info.size_file_comment;
    if (directory_bytes >= end->directory_bytes) break;
    if (unzGoToNextFile(unzip) != UNZ_OK) return std::nullopt;  // fewer entries than the directory
  }
  if (directory_bytes != end->directory_bytes || !EntryCountMatches(*end, places.size()))
    return std::nullopt;
  return places;
}

// Extracts the entry the reader stands on to its place below the index's folder.
bool ExtractEntry(unzFile unzip, const EntryPlace& place, win::HostFolderIndex& index, bool flush) {
  unz_file_info64 info{};
  if (unzGetCurrentFileInfo64(unzip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
    return false;
  const fs::path folder = index.CreateFolders(place.folders);
  if (folder.empty()) return false;
  if (place.file.empty()) return true;  // a folder entry
  if (unzOpenCurrentFile(unzip) != UNZ_OK) return false;
  const fs::path target = index.Child(folder, place.file);
  const bool extracted = ExtractFile(unzip, info, target, flush);
  if (!extracted) unzCloseCurrentFile(unzip);
  index.Added(folder, target.filename().string());
  return extracted;
}

}  // namespace

bool UnzipToFolder(const std::wstring& zip_path, const std::wstring& target_folder,
                   const UnzipOptions& options) {
  const auto archive = ArchiveHostPath(zip_path);
  if (!archive) return false;
  unzFile unzip = OpenZipForReading(archive->c_str());
  if (unzip == nullptr) return IsEmptyArchive(*archive) && CreateDirectories(target_folder);
  ScopeExitCall close_archive(unzClose, unzip);
  const auto places = PlanExtraction(unzip, *archive, options);
  if (!places) return false;

  if (!CreateDirectories(target_folder)) return false;
  const auto host_folder = win::ToHostPath(target_folder);
  if (!host_folder) return false;
  win::HostFolderIndex index(*host_folder);
  for (size_t i = 0; i < places->size(); ++i) {
    if ((i == 0 ? unzGoToFirstFile(unzip) : unzGoToNextFile(unzip)) != UNZ_OK) return false;
    if (!ExtractEntry(unzip, (*places)[i], index, options.flush_files)) return false;
  }
  return true;
}

bool UnzipCurrentEntry(unzFile unzip, const std::wstring& target_folder) {
  unz_file_info64 info{};
  std::wstring name;
  if (!ReadEntryName(unzip, &info, &name)) return false;
  const auto place = PlaceOf(name);
  const auto host_folder = win::ToHostPath(target_folder);
  if (!place || !host_folder) return false;
  win::HostFolderIndex index(*host_folder);
  return ExtractEntry(unzip, *place, index, false);
}

}  // namespace foundation
