/*
 * Reads files whole within a size cap, and replaces them through a sibling temporary file that is
 * written, flushed, renamed over the target and followed by a flush of the folder. FileDescriptor
 * closes each descriptor on every early return.
 */
#include "platform/win/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace win {
namespace fs = std::filesystem;
namespace {

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Closes now and reports whether the close succeeded.
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return fd < 0 || ::close(fd) == 0;
  }

 private:
  int fd_;
};

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // A short write resumes with the rest: 10 bytes written 4 at first leave 6 for the next call;
    // EINTR retries the same bytes.
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

}  // namespace

FileReadResult ReadWholeFile(const fs::path& path, std::size_t max_size) {
  FileReadResult result;
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) {
    result.status = (errno == ENOENT || errno == ENOTDIR) ? FileReadStatus::kMissing
                                                          : FileReadStatus::kUnreadable;
    return result;
  }
  struct stat info {};
  // fstat on the open descriptor checks the very file being read; directories, FIFOs and devices
  // count as unreadable.
  if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
    result.status = FileReadStatus::kUnreadable;
    return result;
  }
  if (static_cast<std::size_t>(info.st_size) > max_size) {
    result.status = FileReadStatus::kTooLarge;
    return result;
  }
  result.bytes.reserve(static_cast<std::size_t>(info.st_size));
  char chunk[16384];
  for (;;) {
    const ssize_t got = ::read(fd.get(), chunk, sizeof chunk);
    if (got < 0) {
      if (errno == EINTR) continue;
      result.status = FileReadStatus::kUnreadable;
      result.bytes.clear();
      return result;
    }
    if (got == 0) break;
    if (result.bytes.size() + static_cast<std::size_t>(got) > max_size) {
      // The file grew while being read.
      result.status = FileReadStatus::kTooLarge;
      result.bytes.clear();
      return result;
    }
    result.bytes.append(chunk, static_cast<std::size_t>(got));
  }
  result.status = FileReadStatus::kOk;
  return result;
}

bool WriteFileAtomically(const fs::path& path, std::string_view bytes, mode_t new_file_mode) {
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  // The temporary file sits in the target's folder so the rename stays within one filesystem; for
  // "cfg" it is ".cfg." plus six characters mkostemp fills in.
  std::string temp = (folder / ("." + path.filename().string() + ".XXXXXX")).string();
  FileDescriptor fd(::mkostemp(temp.data(), O_CLOEXEC));
  if (!fd.valid()) return false;

  struct stat existing {};
  // Only the permission bits of an existing target are kept; without fchmod the file would keep
  // the 0600 mkostemp creates it with.
  const mode_t mode = (::stat(path.c_str(), &existing) == 0) ? (existing.st_mode & 07777)
                                                            : new_file_mode;
  const bool written = ::fchmod(fd.get(), mode) == 0 && WriteAll(fd.get(), bytes) &&
                       ::fsync(fd.get()) == 0;
  // A failed close can report a failed write, so it counts too; on any failure the temporary file
  // is removed and the target stays as it was.
  if (!fd.Close() || !written || ::rename(temp.c_str(), path.c_str()) != 0) {
    ::unlink(temp.c_str());
    return false;
  }
  // Make the rename itself durable.
  FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // A failed folder flush goes unreported; the new content is already in place.
  if (dir.valid()) ::fsync(dir.get());
  return true;
}

}  // namespace win
