/*
 * Replacement functions with the signatures of the libc calls that make descriptors, each adding
 * the close-on-exec flag, and the setup that points libtorrent's imports of those calls at them
 * through ReplaceImports. The replacements stay in an anonymous namespace, so they are reached
 * only through the replaced import entries.
 */
#include "platform/bt/close_on_exec.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <glog/logging.h>

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <vector>

#include "platform/bt/import_slots.h"

namespace bt {
namespace {

// open takes its mode only with O_CREAT or O_TMPFILE; reading the variadic argument otherwise
// would read a value the caller never passed. O_TMPFILE includes the O_DIRECTORY bit, so the whole
// mask is compared.
int OpenCloseOnExec(const char* path, int flags, ...) {
  mode_t mode = 0;
  if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
    va_list arguments;
    va_start(arguments, flags);
    mode = static_cast<mode_t>(va_arg(arguments, int));
    va_end(arguments);
  }
  return ::open64(path, flags | O_CLOEXEC, mode);
}

FILE* FopenCloseOnExec(const char* path, const char* mode) {
  // glibc's "e": the descriptor is opened with O_CLOEXEC.
  char with_e[16];
  const std::size_t length = std::strlen(mode);
  // The copy needs the mode, 'e' and a terminator, e.g. "rb" becomes "rbe"; a mode of 15 or more
  // characters fails with EINVAL.
  if (length + 2 > sizeof with_e) {
    errno = EINVAL;
    return nullptr;
  }
  std::memcpy(with_e, mode, length);
  with_e[length] = 'e';
  with_e[length + 1] = '\0';
  return ::fopen64(path, with_e);
}

int SocketCloseOnExec(int domain, int type, int protocol) {
  return ::socket(domain, type | SOCK_CLOEXEC, protocol);
}

int AcceptCloseOnExec(int listener, sockaddr* address, socklen_t* length) {
  return ::accept4(listener, address, length, SOCK_CLOEXEC);
}

int PipeCloseOnExec(int ends[2]) { return ::pipe2(ends, O_CLOEXEC); }

// epoll_create1 takes no size, so epoll_create's rejection of a non-positive size is kept here.
int EpollCreateCloseOnExec(int size) {
  if (size <= 0) {
    errno = EINVAL;
    return -1;
  }
  return ::epoll_create1(EPOLL_CLOEXEC);
}

int EventFdCloseOnExec(unsigned int count, int flags) { return ::eventfd(count, flags | EFD_CLOEXEC); }

int TimerFdCloseOnExec(int clock, int flags) { return ::timerfd_create(clock, flags | TFD_CLOEXEC); }

}  // namespace

bool MakeLibtorrentDescriptorsCloseOnExec() {
  const std::vector<ImportReplacement> replacements = {
      {"open64", reinterpret_cast<void*>(&OpenCloseOnExec)},
      {"open", reinterpret_cast<void*>(&OpenCloseOnExec)},
      {"fopen64", reinterpret_cast<void*>(&FopenCloseOnExec)},
      {"fopen", reinterpret_cast<void*>(&FopenCloseOnExec)},
      {"socket", reinterpret_cast<void*>(&SocketCloseOnExec)},
      {"accept", reinterpret_cast<void*>(&AcceptCloseOnExec)},
      {"pipe", reinterpret_cast<void*>(&PipeCloseOnExec)},
      {"epoll_create", reinterpret_cast<void*>(&EpollCreateCloseOnExec)},
      {"eventfd", reinterpret_cast<void*>(&EventFdCloseOnExec)},
      {"timerfd_create", reinterpret_cast<void*>(&TimerFdCloseOnExec)},
  };
  // Both the 64-bit and plain names are listed, since the library may import either.
  const int replaced = ReplaceImports("libtorrent-rasterbar.so", replacements);
  if (replaced == 0) {
    LOG(ERROR) << "libtorrent's files and sockets are not closed for child processes: its "
                  "imports could not be replaced (is it loaded as libtorrent-rasterbar.so?)";
    return false;
  }
  return true;
}

}  // namespace bt
