#include "foundation/zip_archive.h"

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
#include "platform/win/code_page.h"
#include "platform/win/file_system.h"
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
    fd_ = ::mkstemp(path_.data());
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

std::time_t FromZipTime(const tm_unz& when) {
  std::tm local{};
  local.tm_sec = static_cast<int>(when.tm_sec);
  local.tm_min = static_cast<int>(when.tm_min);
  local.tm_hour = static_cast<int>(when.tm_hour);
  local.tm_mday = static_cast<int>(when.tm_mday);
  local.tm_mon = static_cast<int>(when.tm_mon);
  local.tm_year = static_cast<int>(when.tm_year) - 1900;
  local.tm_isdst = -1;
  return std::mktime(&local);
}

// Whether an entry name stays inside the target folder: not absolute, no drive or stream
// (":"), no ".." component, no NUL.
bool IsConfinedName(const std::wstring& name) {
  if (name.empty() || name[0] == L'/' || name[0] == L'\\') return false;
  if (name.find_first_of(std::wstring(L":\0", 2)) != std::wstring::npos) return false;
  size_t start = 0;
  while (start <= name.size()) {
    const size_t end = std::min(name.find_first_of(L"/\\", start), name.size());
    if (name.compare(start, end - start, L"..") == 0) return false;
    start = end + 1;
  }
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

// Copies the open entry into a new file at `target`, which replaces any file there only
// when the whole entry was read and its CRC matched.
bool ExtractFile(unzFile unzip, const unz_file_info64& info, const fs::path& target) {
  SiblingTempFile temp(target, "unzip");
  if (!temp.ok()) return false;
  std::vector<char> piece(kPieceBytes);
  std::uint64_t total = 0;
  for (;;) {
    const int n = unzReadCurrentFile(unzip, piece.data(), static_cast<unsigned>(piece.size()));
    if (n < 0) return false;
    if (n == 0) break;
    if (!WriteAll(temp.fd(), piece.data(), static_cast<size_t>(n))) return false;
    total += static_cast<std::uint64_t>(n);
  }
  if (total != info.uncompressed_size) return false;
  if (unzCloseCurrentFile(unzip) != UNZ_OK) return false;  // UNZ_CRCERROR among others
  const std::time_t when = FromZipTime(info.tmu_date);
  const timespec times[2] = {{when, 0}, {when, 0}};
  ::futimens(temp.fd(), times);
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
  return temp.MoveTo(*target);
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
  const auto archive = ArchiveHostPath(zip_path);
  if (!archive) return false;
  unzFile unzip = unzOpen64(archive->c_str());
  if (unzip == nullptr) return IsEmptyArchive(*archive) && CreateDirectories(target_folder);
  ScopeExitCall close_archive(unzClose, unzip);
  unz_global_info64 global{};
  if (unzGetGlobalInfo64(unzip, &global) != UNZ_OK) return false;

  if (!CreateDirectories(target_folder)) return false;
  std::wstring folder = target_folder;
  if (folder.back() != L'\\') folder += L'\\';

  for (ZPOS64_T i = 0; i < global.number_entry; ++i) {
    if (i > 0 && unzGoToNextFile(unzip) != UNZ_OK) return false;
    if (!UnzipCurrentEntry(unzip, folder)) return false;
  }
  return true;
}

bool UnzipCurrentEntry(unzFile unzip, const std::wstring& target_folder) {
  unz_file_info64 info{};
  char raw_name[kMaxEntryNameBytes] = {};
  if (unzGetCurrentFileInfo64(unzip, &info, raw_name, sizeof raw_name, nullptr, 0, nullptr, 0) != UNZ_OK)
    return false;
  if (info.size_filename >= kMaxEntryNameBytes) return false;
  if (unzOpenCurrentFile(unzip) != UNZ_OK) return false;
  ScopeExitCall close_entry(unzCloseCurrentFile, unzip);

  const std::string bytes(raw_name, info.size_filename);
  const std::wstring name = CStringAToW(
      bytes, (info.flag & kUtf8NameFlag) != 0 ? win::kCodePageUtf8 : win::kCodePageAnsi);
  if (bytes.find('\0') != std::string::npos || !IsConfinedName(name)) return false;

  std::wstring path = target_folder;
  std::wstring piece;
  for (const wchar_t c : name) {
    if (c != L'/' && c != L'\\') {
      piece.push_back(c);
      continue;
    }
    if (!piece.empty() && piece != L".") {
      path += piece + L"\\";
      win::CreateDirectory(path);
    }
    piece.clear();
  }
  if (piece.empty() || piece == L".") return true;  // a folder entry

  const auto host = win::ToHostPath(path + piece);
  if (!host) return false;
  close_entry.Dismiss();
  const bool extracted = ExtractFile(unzip, info, *host);
  if (!extracted) unzCloseCurrentFile(unzip);
  return extracted;
}

}  // namespace foundation
