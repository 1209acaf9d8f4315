/*
 * Named mutexes built from flock locks on files in the user's named-objects folder. A name becomes
 * an escaped file stem with three files. The .guard file serialises opens, every open handle keeps
 * a shared lock on .lock, and the handle that created the mutex also holds an exclusive lock on
 * .creator. Locks drop when their descriptor closes or the process ends, so the mutex lasts while
 * some handle holds .lock.
 */
#include "platform/win/named_mutex.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>

#include "platform/win/code_page.h"
#include "platform/win/paths.h"
#include "platform/win/private_folder.h"

namespace win {
namespace fs = std::filesystem;
namespace {


// A file name for an object name: bytes outside a safe set are written as %XX.
std::string FileNameOf(const std::wstring& name) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string file;
  // Example: L"my app" gives "my%20app". A '/' becomes %2F and a leading '.' becomes %2E, so no
  // name yields ".", ".." or a path separator.
  for (unsigned char c : EncodeCodePage(kCodePageUtf8, name)) {
    const bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '_' || c == '{' || c == '}' || (c == '.' && !file.empty());
    if (safe) {
      file.push_back(static_cast<char>(c));
    } else {
      file.push_back('%');
      file.push_back(kHex[c >> 4]);
      file.push_back(kHex[c & 15]);
    }
  }
  return file;
}

int OpenLockFile(const fs::path& path) {
  // O_NOFOLLOW refuses a symbolic link in the file's place; new files get mode 0600.
  return ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
}

int Flock(int fd, int operation) {
  int rc;
  do {
    rc = ::flock(fd, operation);
  } while (rc != 0 && errno == EINTR);
  return rc;
}

fs::path NamedObjectsPath() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  return (runtime != nullptr && *runtime != '\0') ? fs::path(runtime) / "parvolo" : ParvoloRoot() / "run";
}

}  // namespace

fs::path NamedObjectsFolder() {
  const fs::path folder = NamedObjectsPath();
  return EnsurePrivateFolder(folder) ? folder : fs::path();
}

NamedObjectsFolderCheck CheckNamedObjectsFolder() {
  NamedObjectsFolderCheck check{NamedObjectsPath(), {}};
  check.refusal = PrivateFolderRefusal(check.folder);
  return check;
}

NamedMutex::NamedMutex(const std::wstring& name) {
  const fs::path folder = NamedObjectsFolder();
  if (folder.empty()) {
    last_error_ = ERROR_ACCESS_DENIED;
    return;
  }
  const std::string file = FileNameOf(name);
  // Every opener holds a shared lock on the ".lock" file for as long as its handle is open;
  // the ".guard" file makes the test "no one else holds it" and taking the shared lock one step.
  const int guard = OpenLockFile(folder / (file + ".guard"));
  if (guard < 0) {
    last_error_ = ERROR_PATH_NOT_FOUND;
    return;
  }
  const int fd = OpenLockFile(folder / (file + ".lock"));
  if (fd < 0 || Flock(guard, LOCK_EX) != 0) {
    if (fd >= 0) ::close(fd);
    ::close(guard);
    last_error_ = ERROR_ACCESS_DENIED;
    return;
  }
  // The exclusive try succeeds only when no other handle holds .lock, which makes this open the
  // creator. The downgrade to shared happens while .guard is still held, so no other opener can
  // test in between.
  if (Flock(fd, LOCK_EX | LOCK_NB) == 0) {
    last_error_ = ERROR_SUCCESS;
    Flock(fd, LOCK_SH);
    // No handle was open: no creator's lock is held either.
    creator_fd_ = OpenLockFile(folder / (file + ".creator"));
    // A creator that cannot take .creator still reports ERROR_SUCCESS; it just holds no creator
    // lock.
    if (creator_fd_ >= 0 && Flock(creator_fd_, LOCK_EX | LOCK_NB) != 0) {
      ::close(creator_fd_);
      creator_fd_ = -1;
    }
  } else {
    last_error_ = ERROR_ALREADY_EXISTS;
    Flock(fd, LOCK_SH);
  }
  ::close(guard);
  fd_ = fd;
}

NamedMutex::~NamedMutex() { Close(); }

// The moved-from handle keeps no descriptors, so its destructor closes nothing.
NamedMutex::NamedMutex(NamedMutex&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      creator_fd_(std::exchange(other.creator_fd_, -1)),
      last_error_(std::exchange(other.last_error_, ERROR_INVALID_HANDLE)) {}

NamedMutex& NamedMutex::operator=(NamedMutex&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = std::exchange(other.fd_, -1);
    creator_fd_ = std::exchange(other.creator_fd_, -1);
    last_error_ = std::exchange(other.last_error_, ERROR_INVALID_HANDLE);
  }
  return *this;
}

void NamedMutex::Close() {
  if (creator_fd_ >= 0) ::close(creator_fd_);
  creator_fd_ = -1;
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool NamedMutex::CreatorHoldsIt(const std::wstring& name) {
  const fs::path folder = NamedObjectsFolder();
  if (folder.empty()) return false;
  const int fd = ::open((folder / (FileNameOf(name) + ".creator")).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  // Only EWOULDBLOCK counts. Any other error, or a lock that could be had (then dropped at close),
  // gives false. A missing file also gives false, since it is not created here.
  const bool held = Flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  return held;
}

}  // namespace win
