/*
 * Keeps two records of a folder the installer made: a random token in a marker file inside the
 * folder, and a current-user registry key holding the folder, the unpacked file list and the same
 * token. NewInstallToken makes the token. WriteInstallMarker and WriteInstallerRecord store it.
 * FolderCarriesMarker compares a folder's file against the token that ReadInstallerRecord reads
 * back. File work uses POSIX descriptors opened so that they do not follow links.
 */
#include "foundation/installer_record.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "foundation/registry_helpers.h"
#include "foundation/text_conversions.h"
#include "platform/win/registry.h"

namespace foundation {
namespace {

constexpr std::size_t kTokenBytes = 32;

// Closes its descriptor.
struct Descriptor {
  // Owns fd from construction; a negative value means there is nothing to close, and copying is
  // deleted so the descriptor is closed once.
  int fd = -1;
  explicit Descriptor(int d) : fd(d) {}
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
};

// A string value of any length (the file list can be long); "" when it cannot be read.
std::string ReadLongValue(const std::string& key_name, const char* value_name) {
  win::HKEY key = nullptr;
  if (win::RegOpenKeyExA(win::HKEY_CURRENT_USER, key_name.c_str(), 0, win::KEY_READ, &key) != win::ERROR_SUCCESS)
    return {};
  std::string text;
  win::DWORD type = 0;
  win::DWORD size = 0;
  // The first query passes no buffer and only learns the size in bytes; only a REG_SZ value of
  // nonzero size is read, and anything else yields an empty string.
  if (win::RegQueryValueExA(key, value_name, nullptr, &type, nullptr, &size) == win::ERROR_SUCCESS &&
      type == win::REG_SZ && size > 0) {
    text.resize(size);
    if (win::RegQueryValueExA(key, value_name, nullptr, nullptr, reinterpret_cast<win::BYTE*>(text.data()), &size) !=
        win::ERROR_SUCCESS)
      text.clear();
    // The stored size counts the terminating NUL, so the text is cut at the first NUL; find gives
    // npos when there is none, and min then keeps the full length.
    text.resize(std::min(text.find('\0'), text.size()));
  }
  win::RegCloseKey(key);
  return text;
}

}  // namespace

std::string NewInstallToken() {
  unsigned char bytes[kTokenBytes];
  std::size_t filled = 0;
  // getrandom may fill fewer bytes than asked, so the loop goes on from where it stopped; an
  // interrupted call is retried, and any other error or a zero return gives an empty token.
  while (filled < sizeof(bytes)) {
    const ssize_t got = ::getrandom(bytes + filled, sizeof(bytes) - filled, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return {};
    filled += static_cast<std::size_t>(got);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string token;
  // Each byte becomes two lower-case digits, high nibble first, so 0xA7 gives "a7" and 32 bytes
  // give 64 characters.
  for (const unsigned char byte : bytes) {
    token += kHex[byte >> 4];
    token += kHex[byte & 0xF];
  }
  return token;
}

bool WriteInstallMarker(const std::filesystem::path& folder, const std::string& token) {
  if (token.empty()) return false;
  const std::filesystem::path file = folder / kInstallMarkerName;
  // Whatever the package put there under this name goes first (a link is removed, not followed).
  if (::unlink(file.c_str()) != 0 && errno != ENOENT) return false;
  // With O_EXCL and O_NOFOLLOW the open fails, instead of writing elsewhere, when anything has
  // reappeared under the name after the unlink.
  Descriptor out(::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
  if (out.fd < 0) return false;
  const std::string text = token + "\n";
  // A single write of the token plus a newline; a short write returns false and leaves the partial
  // file in place.
  return ::write(out.fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

bool FolderCarriesMarker(const std::filesystem::path& folder, const std::string& token) {
  if (token.empty()) return false;
  const std::filesystem::path file = folder / kInstallMarkerName;
  // O_NONBLOCK stops the open from waiting on a FIFO planted under the name; fstat then rejects
  // anything that is not a regular file.
  Descriptor in(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
  struct stat info {};
  if (in.fd < 0 || ::fstat(in.fd, &info) != 0 || !S_ISREG(info.st_mode)) return false;
  // Room for 64 digits, the newline and one byte more, so a longer file reads as 66 bytes that
  // cannot equal the token.
  char buffer[kTokenBytes * 2 + 2];
  const ssize_t got = ::read(in.fd, buffer, sizeof(buffer));
  if (got < 0) return false;
  std::string text(buffer, static_cast<std::size_t>(got));
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text == token;
}

std::string InstallerRecordKey(const std::string& game_id) {
  return "SOFTWARE\\TesselClient\\Installer\\Games\\" + game_id;
}

bool WriteInstallerRecord(const std::string& game_id, const std::string& windows_folder,
                          const std::vector<std::string>& files, const std::string& token) {
  std::string list;
  for (const std::string& file : files) {
    // Names are joined with '|', so {"a.exe", "data\\b.pak"} gives "a.exe|data\\b.pak"; an empty
    // list stores an empty string.
    if (!list.empty()) list += '|';
    list += file;
  }
  const std::string key = InstallerRecordKey(game_id);
  // The three values are written in order, and && stops at the first failure, leaving the values
  // already written.
  return WriteRegStringIfChanged(win::HKEY_CURRENT_USER, key, "Folder", windows_folder) &&
         WriteRegStringIfChanged(win::HKEY_CURRENT_USER, key, "Files", list) &&
         WriteRegStringIfChanged(win::HKEY_CURRENT_USER, key, "Token", token);
}

InstallerRecord ReadInstallerRecord(int id) {
  const std::string key = InstallerRecordKey(std::to_string(id));
  InstallerRecord record;
  record.folder = AnsiToWide(ReadLongValue(key, "Folder"));
  record.token = ReadLongValue(key, "Token");
  const std::wstring files = AnsiToWide(ReadLongValue(key, "Files"));
  // Splits on '|' and skips empty pieces, so "a||b|" yields a and b, and an empty value yields no
  // files.
  for (std::size_t start = 0; start < files.size();) {
    const std::size_t end = std::min(files.find(L'|', start), files.size());
    if (end > start) record.files.push_back(files.substr(start, end - start));
    start = end + 1;
  }
  return record;
}

void DeleteInstallerRecord(int id) {
  win::RegDeleteTreeA(win::HKEY_CURRENT_USER, InstallerRecordKey(std::to_string(id)).c_str());
}

}  // namespace foundation
