#include "foundation/damaged_setting_file.h"

#include <glog/logging.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <system_error>
#include <vector>

#include "platform/win/atomic_file.h"

namespace foundation {
namespace fs = std::filesystem;
namespace {

// Larger files are not settings files.
constexpr std::size_t kMaxSettingFileSize = 16 * 1024 * 1024;
// Damaged copies kept beside the file, the newest first.
constexpr std::size_t kKeptDamagedCopies = 3;

// The text's code units: UTF-16 LE after its byte order mark, else the bytes.
std::u16string CodeUnits(std::string_view bytes) {
  std::u16string units;
  if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE') {
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
      units.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                            static_cast<unsigned char>(bytes[i + 1]) << 8));
    if (bytes.size() % 2 != 0) units.push_back(u'\0');  // half a unit: not a text
    return units;
  }
  for (char c : bytes) units.push_back(static_cast<unsigned char>(c));
  return units;
}

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r'; }

// "<name>.damaged-<local date and time to the microsecond>": later copies sort later.
std::string DamagedCopyName(const fs::path& path) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  std::tm local{};
  localtime_r(&now.tv_sec, &local);
  char stamp[48];
  const std::size_t length = std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  std::snprintf(stamp + length, sizeof stamp - length, ".%06ld", now.tv_nsec / 1000);
  return path.filename().string() + ".damaged-" + stamp;
}

// Removes the oldest damaged copies of `path` beyond the kept number.
void TrimDamagedCopies(const fs::path& path) {
  const std::string prefix = path.filename().string() + ".damaged-";
  std::vector<fs::path> copies;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(path.parent_path(), error)) {
    if (entry.path().filename().string().rfind(prefix, 0) == 0) copies.push_back(entry.path());
  }
  if (copies.size() <= kKeptDamagedCopies) return;
  // The names hold the time: the newest sort last.
  std::sort(copies.begin(), copies.end());
  for (std::size_t i = 0; i + kKeptDamagedCopies < copies.size(); ++i) fs::remove(copies[i], error);
}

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
    start = end + 1;
    for (char16_t c : line) {
      if ((c < 0x20 && c != u'\t' && c != u'\r') || c == 0x7F) return "it holds control characters";
    }
    while (!line.empty() && IsBlank(line.front())) line.remove_prefix(1);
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
    LOG(WARNING) << "settings file " << path.string() << " cannot be read; the default settings apply";
  }
  if (damage.empty()) return std::nullopt;

  std::error_code error;
  const fs::path aside = path.parent_path() / DamagedCopyName(path);
  fs::rename(path, aside, error);
  if (error) {
    LOG(ERROR) << "settings file " << path.string() << " is damaged (" << damage
               << ") and cannot be moved aside: " << error.message() << "; the default settings apply";
    return std::nullopt;
  }
  LOG(WARNING) << "settings file " << path.string() << " is damaged (" << damage << "): kept as "
               << aside.filename().string() << ", a new one with the default settings is written";
  TrimDamagedCopies(path);
  return aside;
}

}  // namespace foundation
