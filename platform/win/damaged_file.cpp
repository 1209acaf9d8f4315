/*
 * Moves a file found damaged to a time-stamped name in its own folder, takes its companion files
 * along, writes one log line, and then deletes the oldest moved-aside copies beyond
 * kKeptDamagedCopies. SetAsideDamagedFile runs the steps in order. FreeAsideName builds the new
 * name from the path, kMark and Stamp. After the rename, each companion follows under the new name
 * plus its own suffix. TrimCopies then lists the folder by the same "<filename>.damaged-" prefix
 * to find the surplus copies.
 */
#include "platform/win/damaged_file.h"

#include <glog/logging.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <system_error>
#include <vector>

namespace win {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view kMark = ".damaged-";

// Local time as date, time and six microsecond digits, all fixed width, so comparing the text of
// two stamps orders them by time.
std::string Stamp() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  std::tm local{};
  localtime_r(&now.tv_sec, &local);
  char stamp[48];
  const std::size_t length = std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  // Writes the microsecond digits after the date and time in the same buffer: nanoseconds / 1000
  // gives 0 to 999999, padded to six digits.
  std::snprintf(stamp + length, sizeof stamp - length, ".%06ld", now.tv_nsec / 1000);
  return stamp;
}

// A name no copy has yet: two set asides within one microsecond get "-2", "-3", ...
fs::path FreeAsideName(const fs::path& path) {
  const std::string base = path.string() + std::string(kMark) + Stamp();
  fs::path aside = base;
  std::error_code ec;
  // The error-code form of exists reports false on failure, so a failed check ends the loop and
  // takes that name.
  for (int n = 2; fs::exists(aside, ec); ++n) aside = base + "-" + std::to_string(n);
  return aside;
}

// Removes the oldest copies of `path` beyond the kept number, with their companions.
void TrimCopies(const fs::path& path, const DamagedFile& file) {
  const std::string prefix = path.filename().string() + std::string(kMark);
  std::vector<std::string> copies;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(path.parent_path(), error)) {
    std::string name = entry.path().filename().string();
    // rfind at position 0 only tests the prefix, so only names that begin with
    // "<filename>.damaged-" are considered.
    if (name.rfind(prefix, 0) != 0) continue;
    // A name ending in a companion suffix is a journal that was moved along with a copy, so it is
    // not counted as a copy of its own.
    const bool companion = std::any_of(file.companions.begin(), file.companions.end(), [&](std::string_view s) {
      return name.size() > s.size() && name.compare(name.size() - s.size(), s.size(), s) == 0;
    });
    if (!companion) copies.push_back(std::move(name));
  }
  if (copies.size() <= kKeptDamagedCopies) return;
  std::sort(copies.begin(), copies.end());  // the names hold the time: the newest sort last
  // With 5 copies and 3 kept, i takes 0 and 1, so the two names that sort first (the oldest) are
  // deleted.
  for (std::size_t i = 0; i + kKeptDamagedCopies < copies.size(); ++i) {
    const fs::path old = path.parent_path() / copies[i];
    fs::remove(old, error);
    // Each companion of a deleted copy goes with it. Removal errors land in `error` and are not
    // checked.
    for (std::string_view suffix : file.companions) fs::remove(old.string() + std::string(suffix), error);
  }
}

}  // namespace

std::optional<fs::path> SetAsideDamagedFile(const DamagedFile& file) {
  const fs::path aside = FreeAsideName(file.path);
  std::error_code error;
  // When the rename fails, nothing has moved: the file stays under its name, the failure is
  // logged, and nullopt is returned.
  fs::rename(file.path, aside, error);
  if (error) {
    LOG(ERROR) << file.what << " " << file.path.string() << " is damaged (" << file.reason
               << ") and cannot be moved aside: " << error.message();
    return std::nullopt;
  }
  // A journal left beside the old file must not be applied to a new one.
  for (std::string_view suffix : file.companions) {
    std::error_code ignored;
    const fs::path companion = file.path.string() + std::string(suffix);
    // A missing companion is skipped. A companion that cannot be moved does not stop the
    // set-aside.
    if (fs::exists(companion, ignored)) fs::rename(companion, aside.string() + std::string(suffix), ignored);
  }
  LOG(ERROR) << file.what << " " << file.path.string() << " is damaged (" << file.reason << "): moved aside as "
             << aside.string() << "; " << file.consequence;
  // Trimming runs after the move, so the copy just made is counted among the kept ones.
  TrimCopies(file.path, file);
  return aside;
}

}  // namespace win
