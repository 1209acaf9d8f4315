#include "platform/win/shared_memory.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <boost/interprocess/containers/string.hpp>
#include <boost/interprocess/managed_shared_memory.hpp>
#include <boost/interprocess/permissions.hpp>
#include <cctype>
#include <cerrno>
#include <cstdint>

#include "platform/win/named_mutex.h"

namespace win {
namespace bip = boost::interprocess;
namespace {

using Segment = bip::managed_shared_memory;
using CharAllocator = bip::allocator<char, Segment::segment_manager>;
using SharedString = bip::basic_string<char, std::char_traits<char>, CharAllocator>;

std::uint64_t Fnv1a(const std::string& text) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 0x100000001b3ull;
  }
  return hash;
}

std::string Hex(std::uint64_t value) {
  static const char kHex[] = "0123456789abcdef";
  std::string text(16, '0');
  for (int i = 15; i >= 0; --i, value >>= 4) text[i] = kHex[value & 15];
  return text;
}

// The segment must be ours: a name taken first by another user is refused.
bool OwnedByUs(const std::string& system_name) {
  struct stat info {};
  if (::stat(("/dev/shm/" + system_name).c_str(), &info) != 0) return true;  // no shm file system view
  return info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

// Letters, digits and "-_.{}", as the names of the system's segments.
bool IsValidName(const std::string& name) {
  if (name.empty() || name.size() > 200 || name[0] == '.') return false;
  for (unsigned char c : name) {
    if (!std::isalnum(c) && c != '-' && c != '_' && c != '.' && c != '{' && c != '}') return false;
  }
  return true;
}

// Serialises opening and closing a segment among all processes of the user.
class OpenCloseLock {
 public:
  explicit OpenCloseLock(const std::string& name) {
    const std::filesystem::path folder = NamedObjectsFolder();
    if (!folder.empty())
      fd_ = ::open((folder / ("shm." + name + ".open")).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ >= 0) {
      while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
      }
    }
  }
  ~OpenCloseLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  OpenCloseLock(const OpenCloseLock&) = delete;
  OpenCloseLock& operator=(const OpenCloseLock&) = delete;
  bool locked() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// Every handle to a segment also holds this named mutex, so that a segment lives, as on
// Windows, only while some process has it open: a segment left by a process that died is
// stale, and the last handle to close removes the segment.
std::wstring PresenceName(const std::string& name) {
  return L"shm." + std::wstring(name.begin(), name.end());
}

}  // namespace

struct SharedMemorySegment::Impl {
  std::string name;
  NamedMutex presence;
  Segment segment;
};

std::string SharedMemorySegment::SystemName(const std::string& name) {
  return "parvolo-" + std::to_string(::geteuid()) + "-" +
         Hex(Fnv1a(NamedObjectsFolder().string())) + "-" + name;
}

std::unique_ptr<SharedMemorySegment> SharedMemorySegment::Open(const std::string& name, Mode mode,
                                                               std::size_t size) {
  if (!IsValidName(name)) return nullptr;
  const std::string system_name = SystemName(name);
  OpenCloseLock lock(name);
  if (!lock.locked()) return nullptr;
  try {
    auto impl = std::make_unique<Impl>();
    impl->name = name;
    impl->presence = NamedMutex(PresenceName(name));
    if (!impl->presence.valid()) return nullptr;
    if (impl->presence.last_error() == ERROR_SUCCESS)
      bip::shared_memory_object::remove(system_name.c_str());  // no one has it open: stale
    bip::permissions owner_only(0600);
    switch (mode) {
      case Mode::kCreateOnly:
        impl->segment = Segment(bip::create_only, system_name.c_str(), size, nullptr, owner_only);
        break;
      case Mode::kOpenOrCreate:
        impl->segment = Segment(bip::open_or_create, system_name.c_str(), size, nullptr, owner_only);
        break;
      case Mode::kOpenOnly:
        impl->segment = Segment(bip::open_only, system_name.c_str());
        break;
    }
    if (!OwnedByUs(system_name)) return nullptr;
    return std::unique_ptr<SharedMemorySegment>(new SharedMemorySegment(std::move(impl)));
  } catch (...) {
    return nullptr;
  }
}

bool SharedMemorySegment::Remove(const std::string& name) {
  try {
    return bip::shared_memory_object::remove(SystemName(name).c_str());
  } catch (...) {
    return false;
  }
}

SharedMemorySegment::SharedMemorySegment(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
SharedMemorySegment::~SharedMemorySegment() {
  OpenCloseLock lock(impl_->name);
  const std::string name = impl_->name;
  impl_.reset();
  if (lock.locked() && NamedMutex(PresenceName(name)).last_error() == ERROR_SUCCESS)
    Remove(name);  // the last handle
}

bool SharedMemorySegment::ConstructString(const std::string& object_name) {
  try {
    Segment& segment = impl_->segment;
    segment.construct<SharedString>(object_name.c_str())(CharAllocator(segment.get_segment_manager()));
    return true;
  } catch (...) {
    return false;
  }
}

bool SharedMemorySegment::WriteStrings(const std::vector<std::pair<std::string, std::string>>& texts) {
  Segment& segment = impl_->segment;
  bool written = false;
  try {
    // Under the segment's own lock: the new texts are built first, then swapped in, so that
    // a text that does not fit leaves every object as it was.
    auto write = [&] {
      std::vector<SharedString*> targets;
      for (const auto& [name, text] : texts) {
        SharedString* target = segment.find<SharedString>(name.c_str()).first;
        if (target == nullptr) return;
        targets.push_back(target);
      }
      std::vector<SharedString> fresh;
      fresh.reserve(texts.size());
      try {
        for (const auto& entry : texts)
          fresh.emplace_back(entry.second.c_str(), CharAllocator(segment.get_segment_manager()));
      } catch (const bip::bad_alloc&) {
        return;
      }
      for (size_t i = 0; i < targets.size(); ++i) targets[i]->swap(fresh[i]);
      written = true;
    };
    segment.atomic_func(write);
  } catch (...) {
    return false;
  }
  return written;
}

std::optional<std::vector<std::string>> SharedMemorySegment::ReadStrings(
    const std::vector<std::string>& object_names) {
  Segment& segment = impl_->segment;
  std::optional<std::vector<std::string>> result;
  try {
    auto read = [&] {
      std::vector<std::string> texts;
      for (const std::string& name : object_names) {
        const SharedString* text = segment.find<SharedString>(name.c_str()).first;
        if (text == nullptr) return;
        texts.emplace_back(text->data(), text->size());
      }
      result = std::move(texts);
    };
    segment.atomic_func(read);
  } catch (...) {
    return std::nullopt;
  }
  return result;
}

std::size_t SharedMemorySegment::free_memory() const { return impl_->segment.get_free_memory(); }

}  // namespace win
