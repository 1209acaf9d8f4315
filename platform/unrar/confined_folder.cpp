/*
 * Keeps every write of an unpacking inside one root folder by working through descriptors. Each
 * path is walked from the root descriptor with openat and O_NOFOLLOW, and its last part is then
 * made relative to the parent folder's descriptor. OpenParent reuses the folders left open by the
 * previous walk, so each call that takes parts may close the descriptor the previous call
 * borrowed. Each creation is appended to created_, which RemoveFile trims and RemoveCreated
 * unwinds newest first; failures set error_ through Fail.
 */
#include "platform/unrar/confined_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace unrar {
namespace {

// Joins the first `count` parts with '/': {"a","b","c"} with a count of 2 gives "a/b"; a count
// past the size stops at the last part.
std::string Join(const std::vector<std::string>& parts, std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count && i < parts.size(); ++i) {
    if (i > 0) text += '/';
    text += parts[i];
  }
  return text;
}

}  // namespace

// Closes the held descriptor before taking the new one, so reset() with no argument just closes
// it.
void ConfinedFolder::Fd::reset(int fd) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
}

// Both separators split the name, and flush checks each finished part: "a//./b" gives a, b, while
// "a/../b" or "c:x" is refused.
std::optional<std::vector<std::string>> SafeEntryParts(const std::string& name) {
  if (name.empty() || name[0] == '/' || name[0] == '\\') return std::nullopt;
  std::vector<std::string> parts;
  std::string part;
  auto flush = [&]() -> bool {
    if (part == "..") return false;
    if (part.find(':') != std::string::npos) return false;
    if (!part.empty() && part != ".") parts.push_back(part);
    part.clear();
    return true;
  };
  for (char c : name) {
    if (c == '/' || c == '\\') {
      if (!flush()) return std::nullopt;
    } else if (c == '\0') {
      return std::nullopt;
    } else {
      part += c;
    }
  }
  // The last part has no separator after it, so it is flushed here; a name with only separators or
  // "." parts, like "./", leaves no parts and is refused.
  if (!flush() || parts.empty()) return std::nullopt;
  return parts;
}

// A failure to create is not reported here; the open below decides whether the root is usable.
ConfinedFolder::ConfinedFolder(const std::filesystem::path& root) : root_(root) {
  std::error_code ignored;
  std::filesystem::create_directories(root_, ignored);
  root_fd_.reset(::open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!ok()) error_ = "cannot open the folder " + root_.string() + ": " + std::strerror(errno);
}

bool ConfinedFolder::Fail(const std::string& what, const std::vector<std::string>& parts,
                          int error_number) {
  error_ = what + " " + Join(parts, parts.size());
  if (error_number != 0) error_ += std::string(": ") + std::strerror(error_number);
  return false;
}

void ConfinedFolder::Remember(const std::vector<std::string>& parts, bool folder) {
  created_.push_back({Join(parts, parts.size()), folder});
}

int ConfinedFolder::OpenParent(const std::vector<std::string>& parts, bool create) {
  // The parent leaves out the last part; empty parts give depth 0, which is the root itself.
  const std::size_t depth = parts.empty() ? 0 : parts.size() - 1;
  // The folders this path shares with the last one are still open.
  std::size_t kept = 0;
  while (kept < open_.size() && kept < depth && open_[kept].name == parts[kept]) ++kept;
  // Folders past the shared prefix are closed: after a walk for a/b/c/f, a walk for a/x/g keeps
  // only "a" open.
  open_.resize(kept);
  deeper_.reset();
  int current = kept == 0 ? root_fd_.get() : open_[kept - 1].fd.get();
  for (std::size_t i = kept; i < depth; ++i) {
    const auto walked = [&] { return std::vector<std::string>(parts.begin(), parts.begin() + static_cast<long>(i) + 1); };
    constexpr int kEnter = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    Fd next(::openat(current, parts[i].c_str(), kEnter));
    // Only a missing folder is created; on EEXIST the second open below decides whether the name
    // is an enterable folder.
    if (next.get() < 0 && errno == ENOENT && create) {
      if (::mkdirat(current, parts[i].c_str(), 0755) == 0)
        Remember(walked(), true);
      else if (errno != EEXIST)
        return Fail("cannot create the folder", walked(), errno), -1;
      next.reset(::openat(current, parts[i].c_str(), kEnter));
    }
    if (next.get() < 0) return Fail("cannot enter the folder", walked(), errno), -1;
    current = next.get();
    // Past 64 levels, each deeper folder replaces the one in deeper_. That closes the previous
    // folder, which is safe because the next one is already open.
    if (open_.size() < kMaxOpenFolders)
      open_.push_back({parts[i], std::move(next)});
    else
      deeper_ = std::move(next);
  }
  return current;
}

ConfinedFolder::Fd ConfinedFolder::TakeParent(const std::vector<std::string>& parts) {
  const int parent = OpenParent(parts, false);
  if (parent < 0) return Fd();
  // The walk leaves the parent in deeper_ or as the last open folder; otherwise the parent is the
  // root.
  if (deeper_.get() == parent) return std::move(deeper_);
  if (!open_.empty() && open_.back().fd.get() == parent) {
    Fd taken = std::move(open_.back().fd);
    open_.pop_back();
    return taken;
  }
  // The root stays this object's: the caller gets a descriptor of its own.
  Fd root(::fcntl(parent, F_DUPFD_CLOEXEC, 0));
  if (root.get() < 0) Fail("cannot enter the folder of", parts, errno);
  return root;
}

bool ConfinedFolder::MakeFolder(const std::vector<std::string>& parts) {
  const int parent = OpenParent(parts, true);
  if (parent < 0) return false;
  if (::mkdirat(parent, parts.back().c_str(), 0755) == 0) {
    Remember(parts, true);
    return true;
  }
  struct stat st {};
  // An existing folder counts as made, but it is not remembered, so RemoveCreated leaves it. A
  // link of that name fails, because fstatat does not follow it.
  if (errno == EEXIST && ::fstatat(parent, parts.back().c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
      S_ISDIR(st.st_mode))
    return true;
  return Fail("cannot create the folder", parts, errno);
}

int ConfinedFolder::CreateFile(const std::vector<std::string>& parts, mode_t mode) {
  const int parent = OpenParent(parts, true);
  if (parent < 0) return -1;
  constexpr int kCreate = O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC;
  int fd = ::openat(parent, parts.back().c_str(), kCreate, mode);
  // O_NOFOLLOW fails with ELOOP on a link in the last part. The link is unlinked and the open
  // retried; for anything else, ELOOP is reported.
  if (fd < 0 && errno == ELOOP) {  // a link of that name is replaced, not followed
    struct stat st {};
    if (::fstatat(parent, parts.back().c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode) &&
        ::unlinkat(parent, parts.back().c_str(), 0) == 0)
      fd = ::openat(parent, parts.back().c_str(), kCreate, mode);
    else
      errno = ELOOP;
  }
  if (fd < 0) return Fail("cannot create the file", parts, errno), -1;
  Remember(parts, false);
  return fd;
}

bool ConfinedFolder::MakeSymlink(const std::vector<std::string>& parts, const std::string& target) {
  // The target, read from the link's folder, may not leave the root.
  if (target.empty() || target[0] == '/' || target[0] == '\\' || target.find(':') != std::string::npos)
    return Fail("refused a link leading out of the folder (to \"" + target + "\"):", parts, 0);
  // The number of folders between the root and the link's folder: for parts a/b/l, "../../x" is
  // allowed and "../../../x" is refused.
  long depth = static_cast<long>(parts.size()) - 1;
  std::string part;
  std::string target_text = target;
  for (char& c : target_text)
    if (c == '\\') c = '/';
  // ".." only before the first name: after a name it could climb out through another link.
  bool descended = false;
  // The end of the text counts as one more separator, so the last part is checked too.
  for (std::size_t i = 0; i <= target_text.size(); ++i) {
    const char c = i < target_text.size() ? target_text[i] : '/';
    if (c == '/') {
      if (part == "..") {
        if (descended || --depth < 0)
          return Fail("refused a link leading out of the folder (to \"" + target + "\"):", parts, 0);
      } else if (!part.empty() && part != ".") {
        descended = true;
      }
      part.clear();
    } else {
      part += c;
    }
  }
  // The target is checked first, so a refused link creates no folders.
  const int parent = OpenParent(parts, true);
  if (parent < 0) return false;
  ::unlinkat(parent, parts.back().c_str(), 0);
  if (::symlinkat(target_text.c_str(), parent, parts.back().c_str()) != 0)
    return Fail("cannot create the link", parts, errno);
  Remember(parts, false);
  return true;
}

bool ConfinedFolder::MakeHardlink(const std::vector<std::string>& parts,
                                  const std::vector<std::string>& target) {
  // Held apart from the open folders: the walk of the link's path below may leave it.
  const Fd target_parent = TakeParent(target);
  if (target_parent.get() < 0) return false;
  struct stat st {};
  // Only a regular file is accepted; a link of the target's name is not followed, so it is
  // refused.
  if (::fstatat(target_parent.get(), target.back().c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
      !S_ISREG(st.st_mode))
    return Fail("refused a hard link to something that is not an unpacked file:", parts, 0);
  const int parent = OpenParent(parts, true);
  if (parent < 0) return false;
  ::unlinkat(parent, parts.back().c_str(), 0);
  if (::linkat(target_parent.get(), target.back().c_str(), parent, parts.back().c_str(), 0) != 0)
    return Fail("cannot create the hard link", parts, errno);
  Remember(parts, false);
  return true;
}

bool ConfinedFolder::MoveInto(const std::vector<std::string>& parts, const std::filesystem::path& source) {
  const int parent = OpenParent(parts, true);
  if (parent < 0) return false;
  struct stat st {};
  // A link of that name is unlinked first, so the rename replaces the link rather than what it
  // points to.
  if (::fstatat(parent, parts.back().c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
    ::unlinkat(parent, parts.back().c_str(), 0);
  if (::renameat(AT_FDCWD, source.c_str(), parent, parts.back().c_str()) != 0)
    return Fail("cannot move into place", parts, errno);
  Remember(parts, false);
  return true;
}

void ConfinedFolder::RemoveFile(const std::vector<std::string>& parts) {
  const int parent = OpenParent(parts, false);
  if (parent >= 0) ::unlinkat(parent, parts.back().c_str(), 0);
  const std::string relative = Join(parts, parts.size());
  // Only the newest file record of that path is dropped; folders made on the way stay recorded.
  for (auto it = created_.rbegin(); it != created_.rend(); ++it) {
    if (!it->folder && it->relative == relative) {
      // std::next(it).base() is the forward iterator to the same element.
      created_.erase(std::next(it).base());
      break;
    }
  }
}

void ConfinedFolder::RemoveCreated() {
  // The open folders are closed first. Removal goes newest first, so files go before their
  // folders, and a folder still holding entries is left.
  open_.clear();
  deeper_.reset();
  for (auto it = created_.rbegin(); it != created_.rend(); ++it)
    ::unlinkat(root_fd_.get(), it->relative.c_str(), it->folder ? AT_REMOVEDIR : 0);
  created_.clear();
}

}  // namespace unrar
