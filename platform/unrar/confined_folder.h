// Writing below one folder and nowhere else: entry names are checked before use, every
// folder on the way is opened without following links, and links may only point inside.
// Everything created is remembered so that a failed unpacking can be taken back. The folders
// of the last path walked stay open, so that the entries of one folder are not each walked
// from the root again (a folder this object entered stays a folder: nothing here replaces
// one). Every descriptor is owned by a holder and closed with it.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace unrar {

// The parts of an entry name ("a/b\c" -> a, b, c; "." parts dropped); nullopt when the name
// is empty, absolute ("/x", "\x"), names a drive or stream (a part holding ":") or climbs
// ("..").
std::optional<std::vector<std::string>> SafeEntryParts(const std::string& name);

class ConfinedFolder {
 public:
  // The root folder (created with its parents when missing). ok() false when it cannot be.
  explicit ConfinedFolder(const std::filesystem::path& root);
  ConfinedFolder(const ConfinedFolder&) = delete;
  ConfinedFolder& operator=(const ConfinedFolder&) = delete;

  bool ok() const { return root_fd_.get() >= 0; }
  const std::filesystem::path& root() const { return root_; }
  const std::string& error() const { return error_; }

  bool MakeFolder(const std::vector<std::string>& parts);
  // A new file (an older file or link of that name is replaced); its descriptor, or -1.
  int CreateFile(const std::vector<std::string>& parts, mode_t mode);
  // A relative symbolic link whose target, read from the link's folder, stays inside.
  bool MakeSymlink(const std::vector<std::string>& parts, const std::string& target);
  // A hard link to an entry already unpacked below the root.
  bool MakeHardlink(const std::vector<std::string>& parts, const std::vector<std::string>& target);
  // Moves a host file into place (a rename, so `source` must be on the same file system).
  bool MoveInto(const std::vector<std::string>& parts, const std::filesystem::path& source);
  // Unlinks a file this object created (after a failed write).
  void RemoveFile(const std::vector<std::string>& parts);
  // Removes everything created so far, newest first (folders only when empty).
  void RemoveCreated();

 private:
  // Owns a descriptor.
  class Fd {
   public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(Fd&& other) noexcept : fd_(other.release()) {}
    Fd& operator=(Fd&& other) noexcept {
      if (this != &other) reset(other.release());
      return *this;
    }
    ~Fd() { reset(); }
    int get() const { return fd_; }
    int release() {
      const int fd = fd_;
      fd_ = -1;
      return fd;
    }
    void reset(int fd = -1);

   private:
    int fd_ = -1;
  };

  // The folder holding the last part, created as needed; -1 with error_ set. Borrowed: the
  // descriptor stays among the open folders of this walk and is valid until the next walk
  // (any call below that takes parts); TakeParent gives one to keep.
  int OpenParent(const std::vector<std::string>& parts, bool create);
  // The same folder, owned by the caller: it leaves the open folders (the next walk that
  // needs it opens it again). Holds -1 with error_ set on failure.
  Fd TakeParent(const std::vector<std::string>& parts);
  bool Fail(const std::string& what, const std::vector<std::string>& parts, int error_number);
  void Remember(const std::vector<std::string>& parts, bool folder);

  std::filesystem::path root_;
  Fd root_fd_;
  std::string error_;
  struct Created {
    std::string relative;
    bool folder;
  };
  std::vector<Created> created_;
  // The folders of the last path walked, each entered from the one before it (the first
  // from the root), at most kMaxOpenFolders deep; a deeper folder is held in deeper_.
  struct OpenFolder {
    std::string name;
    Fd fd;
  };
  static constexpr std::size_t kMaxOpenFolders = 64;
  std::vector<OpenFolder> open_;
  Fd deeper_;
};

}  // namespace unrar
