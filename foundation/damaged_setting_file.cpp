/*
 * Decides whether a settings file can no longer be read as an INI file and, if so, moves it aside.
 * The bytes are read up to a size cap and turned into code units. They are read as UTF-16 LE after
 * its byte order mark, and as one unit per byte otherwise. The units are then scanned line by line
 * for control characters and for a section header. A non-empty reason is passed to
 * win::SetAsideDamagedFile, which does the move.
 */
#include "foundation/damaged_setting_file.h"

#include <glog/logging.h>

#include <string>

#include "platform/win/atomic_file.h"
#include "platform/win/damaged_file.h"

namespace foundation {
namespace fs = std::filesystem;
namespace {

// Larger files are not settings files.
constexpr std::size_t kMaxSettingFileSize = 16 * 1024 * 1024;

// The text's code units: UTF-16 LE after its byte order mark, else the bytes.
std::u16string CodeUnits(std::string_view bytes) {
  std::u16string units;
  if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE') {
    // Pairs bytes little-endian after the two-byte mark. A trailing odd byte is not paired; it
    // adds a NUL, which the scan then reports as a control character.
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
      units.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                            static_cast<unsigned char>(bytes[i + 1]) << 8));
    if (bytes.size() % 2 != 0) units.push_back(u'\0');  // half a unit: not a text
    return units;
  }
  // Bytes widen one to one, so bytes above 0x7F are never flagged.
  for (char c : bytes) units.push_back(static_cast<unsigned char>(c));
  return units;
}

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r'; }

}  // namespace

std::string SettingFileDamage(std::string_view bytes) {
  const std::u16string units = CodeUnits(bytes);
  bool has_content = false;
  bool has_section = false;
  std::size_t start = 0;
  while (start < units.size()) {
    std::size_t end = units.find(u'\n', start);
    if (end == std::u16string::npos) end = units.size();
    std::u16string_view line(units.data() + start, end - start);
    // Lines split on newline, and carriage returns are allowed, so CRLF files pass.
    start = end + 1;
    for (char16_t c : line) {
      if ((c < 0x20 && c != u'\t' && c != u'\r') || c == 0x7F) return "it holds control characters";
    }
    while (!line.empty() && IsBlank(line.front())) line.remove_prefix(1);
    // Blank and comment lines neither count as content nor need a section. Example: a file of only
    // ";" comments is sound, while "key=1" alone gives "it has no section".
    if (line.empty() || line.front() == u';' || line.front() == u'#') continue;
    has_content = true;
    if (line.front() == u'[' && line.find(u']') != std::u16string_view::npos) has_section = true;
  }
  if (has_content && !has_section) return "it has no section";
  return {};
}

std::optional<fs::path> SetAsideDamagedSettingFile(const fs::path& path) {
  const win::FileReadResult file = win::ReadWholeFile(path, kMaxSettingFileSize);
  std::string damage;
  if (file.status == win::FileReadStatus::kTooLarge) {
    damage = "it is larger than " + std::to_string(kMaxSettingFileSize) + " bytes";
  } else if (file.status == win::FileReadStatus::kOk) {
    damage = SettingFileDamage(file.bytes);
  } else if (file.status == win::FileReadStatus::kUnreadable) {
    // An unreadable file is logged but not moved. Any status other than too large or read leaves
    // damage empty, so nothing is set aside.
    LOG(WARNING) << "settings file " << path.string() << " cannot be read; the default settings apply";
  }
  if (damage.empty()) return std::nullopt;

  return win::SetAsideDamagedFile({.path = path,
                                   .what = "settings file",
                                   .reason = damage,
                                   .consequence = "a new one with the default settings is written"});
}

}  // namespace foundation
