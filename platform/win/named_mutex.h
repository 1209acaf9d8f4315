// Named objects of the same user: the folder they live in, and the named mutex.
//
// A named mutex is a pair of lock files under the run folder. It exists while any handle to
// it is open, in any process; a handle closes with its object or when its process ends.
#pragma once

#include <filesystem>
#include <string>

#include "platform/win/registry.h"

namespace win {

// $XDG_RUNTIME_DIR/parvolo, else <root>/run; created (mode 0700) when missing. Empty (and
// logged) when the folder is not the user's private one.
std::filesystem::path NamedObjectsFolder();

// The same folder, made when missing, and why it is refused: empty when it is the user's
// private folder. Nothing is logged.
struct NamedObjectsFolderCheck {
  std::filesystem::path folder;
  std::string refusal;
};
NamedObjectsFolderCheck CheckNamedObjectsFolder();

// CreateMutexW(nullptr, FALSE, name): a handle to the named mutex, created when no handle to
// it is open anywhere.
class NamedMutex {
 public:
  NamedMutex() = default;
  explicit NamedMutex(const std::wstring& name);
  ~NamedMutex();
  NamedMutex(NamedMutex&& other) noexcept;
  NamedMutex& operator=(NamedMutex&& other) noexcept;
  NamedMutex(const NamedMutex&) = delete;
  NamedMutex& operator=(const NamedMutex&) = delete;

  // Whether the handle is open (also when the mutex existed already).
  bool valid() const { return fd_ >= 0; }
  // ERROR_SUCCESS when this call created the mutex, ERROR_ALREADY_EXISTS when another handle
  // had it open, another code when no handle could be had.
  LONG last_error() const { return last_error_; }
  void Close();

  // Whether the handle that created the named mutex is still open (in any process): it may
  // outlive it while other handles keep the mutex.
  static bool CreatorHoldsIt(const std::wstring& name);

 private:
  int fd_ = -1;
  int creator_fd_ = -1;  // the creator's lock, held while this handle is open
  LONG last_error_ = ERROR_INVALID_HANDLE;
};

}  // namespace win
