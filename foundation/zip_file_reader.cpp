/*
 * Gives minizip a 64-bit file function table that reads through a POSIX descriptor and two cached
 * 16 KiB windows, so its many small seek-then-read steps mostly cost no system call. Open
 * allocates the CachedFile that minizip passes back as the stream to every other callback, and
 * Close frees it. Seek and Tell only move or report the logical position. Read serves bytes from a
 * window that covers that position, or refills the less recently used window with pread. Error
 * reports a flag that any failed pread sets and nothing clears.
 */
#include "foundation/zip_file_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace foundation {
namespace {

constexpr size_t kWindowBytes = 16 * 1024;

// A read-only file with two cached windows of its bytes: the reader goes back and forth
// between the central directory and an entry's data.
struct CachedFile {
  struct Window {
    std::vector<char> bytes = std::vector<char>(kWindowBytes);
    std::uint64_t at = 0;
    size_t size = 0;
  };
  int fd = -1;
  // Logical offset that Tell reports and Read advances; pread never moves the descriptor's own
  // offset, so this is the only record of where minizip is.
  std::uint64_t position = 0;
  Window windows[2];
  // Index of the window last hit or refilled; a refill takes the other one, so the two windows
  // alternate.
  int last_used = 0;
  bool failed = false;

  // pread until `size` bytes or the end of the file; -1 on an error.
  long long ReadAt(std::uint64_t at, char* out, size_t size) {
    size_t done = 0;
    while (done < size) {
      const ssize_t n = ::pread(fd, out + done, size - done, static_cast<off_t>(at + done));
      if (n < 0) return -1;
      if (n == 0) break;
      done += static_cast<size_t>(n);
    }
    return static_cast<long long>(done);
  }

  size_t Read(char* out, size_t size) {
    size_t done = 0;
    while (done < size) {
      const std::uint64_t at = position + done;
      Window* hit = nullptr;
      for (int i = 0; i < 2; ++i) {
        // An empty window (size 0) can never match. Example: a window at 32768 holding 16384 bytes
        // covers positions 32768 to 49151.
        if (at >= windows[i].at && at < windows[i].at + windows[i].size) {
          hit = &windows[i];
          last_used = i;
        }
      }
      if (hit != nullptr) {
        // Example: with that window and `at` 40000, from is 7232, and at most 9152 bytes are
        // copied before the next window is looked up.
        const size_t from = static_cast<size_t>(at - hit->at);
        const size_t n = std::min(size - done, hit->size - from);
        std::memcpy(out + done, hit->bytes.data() + from, n);
        done += n;
        continue;
      }
      if (size - done >= kWindowBytes) {  // large reads bypass the windows
        const long long n = ReadAt(at, out + done, size - done);
        if (n < 0) failed = true;
        if (n > 0) done += static_cast<size_t>(n);
        // ReadAt already loops until the request is filled or the file ends, so nothing is left
        // for another pass.
        break;
      }
      last_used = 1 - last_used;
      Window& refill = windows[last_used];
      const long long n = ReadAt(at, refill.bytes.data(), refill.bytes.size());
      // At end of file or on an error the window is emptied and the read returns short; only an
      // error sets failed.
      if (n <= 0) {
        failed = failed || n < 0;
        refill.size = 0;
        break;
      }
      refill.at = at;
      refill.size = static_cast<size_t>(n);
    }
    position += done;
    return done;
  }
};

voidpf ZCALLBACK Open(voidpf, const void* filename, int mode) {
  if (filename == nullptr || (mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ)
    return nullptr;
  const int fd = ::open(static_cast<const char*>(filename), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  auto* file = new CachedFile;
  file->fd = fd;
  return file;
}

uLong ZCALLBACK Read(voidpf, voidpf stream, void* buffer, uLong size) {
  return static_cast<uLong>(static_cast<CachedFile*>(stream)->Read(static_cast<char*>(buffer), size));
}

uLong ZCALLBACK Write(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T ZCALLBACK Tell(voidpf, voidpf stream) { return static_cast<CachedFile*>(stream)->position; }

// Positions past the end are accepted; a later Read there returns 0.
long ZCALLBACK Seek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  auto* file = static_cast<CachedFile*>(stream);
  std::uint64_t base = 0;
  switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET: break;
    case ZLIB_FILEFUNC_SEEK_CUR: base = file->position; break;
    case ZLIB_FILEFUNC_SEEK_END: {
      const off_t end = ::lseek(file->fd, 0, SEEK_END);
      if (end < 0) return -1;
      base = static_cast<std::uint64_t>(end);
      break;
    }
    default: return -1;
  }
  file->position = base + offset;
  return 0;
}

int ZCALLBACK Close(voidpf, voidpf stream) {
  auto* file = static_cast<CachedFile*>(stream);
  const int result = ::close(file->fd);
  delete file;
  return result;
}

int ZCALLBACK Error(voidpf, voidpf stream) { return static_cast<CachedFile*>(stream)->failed ? 1 : 0; }

}  // namespace

// Every callback not set here stays zero from the value initialisation; unzOpen2_64 passes
// host_path to Open.
unzFile OpenZipForReading(const char* host_path) {
  zlib_filefunc64_def functions{};
  functions.zopen64_file = Open;
  functions.zread_file = Read;
  functions.zwrite_file = Write;
  functions.ztell64_file = Tell;
  functions.zseek64_file = Seek;
  functions.zclose_file = Close;
  functions.zerror_file = Error;
  return unzOpen2_64(host_path, &functions);
}

}  // namespace foundation
