/*
 * Makes and checks the installer's mark on a game folder. A random token from getrandom is written
 * into a marker file inside the folder, and the same token is stored with the folder under a
 * per-game key in HKEY_CURRENT_USER. File access uses raw descriptors with O_NOFOLLOW, so a link
 * of the marker's name is never followed. Descriptor closes them on every return path.
 * FolderCarriesMarker compares a folder's file against a token, such as the one
 * ReadInstallerRecord returns.
 */
#include "foundation/install_marker.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "foundation/registry_helpers.h"
#include "foundation/text_conversions.h"
#include "platform/win/registry.h"

namespace foundation {
namespace {

// 32 bytes give a 64-digit token.
constexpr std::size_t kTokenBytes = 32;

// Closes its descriptor.
struct Descriptor {
  int fd = -1;
  explicit Descriptor(int d) : fd(d) {}
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
};

}  // namespace

std::string NewInstallToken() {
  unsigned char bytes[kTokenBytes];
  std::size_t filled = 0;
  // getrandom can return fewer bytes than asked or be interrupted by a signal, so the loop keeps
  // asking until the buffer is full.
  while (filled < sizeof(bytes)) {
    const ssize_t got = ::getrandom(bytes + filled, sizeof(bytes) - filled, 0);
    if (got < 0 && errno == EINTR) continue;
    // Any other error, or a zero count, gives an empty token; WriteInstallMarker and
    // FolderCarriesMarker both refuse an empty one.
    if (got <= 0) return {};
    filled += static_cast<std::size_t>(got);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string token;
  for (const unsigned char byte : bytes) {
    // High nibble first, so byte 0xA5 becomes "a5".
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
  // O_EXCL together with O_NOFOLLOW fails if anything reappears under the name between the unlink
  // and the open.
  Descriptor out(::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
  if (out.fd < 0) return false;
  const std::string text = token + "\n";
  // A single write must cover the whole 65-byte text; a short write counts as failure.
  return ::write(out.fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

bool FolderCarriesMarker(const std::filesystem::path& folder, const std::string& token) {
  if (token.empty()) return false;
  const std::filesystem::path file = folder / kInstallMarkerName;
  // O_NONBLOCK keeps open from hanging on a FIFO of that name. The fstat check then refuses
  // anything that is not a regular file.
  Descriptor in(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
  struct stat info {};
  if (in.fd < 0 || ::fstat(in.fd, &info) != 0 || !S_ISREG(info.st_mode)) return false;
  // The buffer holds 64 digits, a newline and one byte more. A longer file therefore reads 66
  // bytes and can never equal the token.
  char buffer[kTokenBytes * 2 + 2];
  const ssize_t got = ::read(in.fd, buffer, sizeof(buffer));
  if (got < 0) return false;
  std::string text(buffer, static_cast<std::size_t>(got));
  // One trailing newline is dropped, so a file with or without it matches.
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text == token;
}

std::string InstallerRecordKey(const std::string& game_id) {
  return "SOFTWARE\\TesselClient\\Installer\\Games\\" + game_id;
}

bool WriteInstallerRecord(const std::string& game_id, const std::string& windows_folder, const std::string& token) {
  const std::string key = InstallerRecordKey(game_id);
  // && short-circuits, so a failed Folder write leaves the token unwritten.
  return WriteRegStringIfChanged(win::HKEY_CURRENT_USER, key, "Folder", windows_folder) &&
         WriteRegStringIfChanged(win::HKEY_CURRENT_USER, key, "Token", token);
}

InstallerRecord ReadInstallerRecord(int id) {
  const std::string key = InstallerRecordKey(std::to_string(id));
  InstallerRecord record;
  // The folder is stored as ANSI text and widened here.
  record.folder = AnsiToWide(ReadRegStringA(win::HKEY_CURRENT_USER, key, "Folder"));
  record.token = ReadRegStringA(win::HKEY_CURRENT_USER, key, "Token");
  return record;
}

void DeleteInstallerRecord(int id) {
  // RegDeleteTreeA removes the key along with its values and subkeys; its result is ignored.
  win::RegDeleteTreeA(win::HKEY_CURRENT_USER, InstallerRecordKey(std::to_string(id)).c_str());
}

}  // namespace foundation
