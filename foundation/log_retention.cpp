/*
 * Groups the log folder's files into runs keyed by RunKeyOf and sorts the runs by their newest
 * write time. It then deletes every run from the first one that breaks the count or byte bound
 * onward. Crash reports are pruned by write time alone. File-system errors are taken as error
 * codes, so a file that cannot be examined or removed is skipped.
 */
#include "foundation/log_retention.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace foundation {
namespace {

namespace fs = std::filesystem;

// A run's files, the latest write time among them and their summed size.
struct Run {
  std::vector<fs::path> files;
  fs::file_time_type newest = fs::file_time_type::min();
  std::uintmax_t bytes = 0;
};

bool DigitsAt(const std::string& text, std::size_t at, std::size_t count) {
  if (at + count > text.size()) return false;
  for (std::size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  return true;
}

// glog names a file <base><yyyymmdd-hhmmss>.<pid><extension>: the process id is the run.
std::string RunKeyOf(const std::string& name) {
  // Looks for eight digits, '-', six digits, '.' and at least one more digit. The key keeps the
  // text before, the process id and the text after, so A12345678-123456.42B gives A|42|B, and
  // files of one process that differ only in timestamp share a key.
  for (std::size_t at = 0; at + 17 <= name.size(); ++at) {
    if (!DigitsAt(name, at, 8) || name[at + 8] != '-' || !DigitsAt(name, at + 9, 6) || name[at + 15] != '.')
      continue;
    std::size_t end = at + 16;
    while (end < name.size() && name[end] >= '0' && name[end] <= '9') ++end;
    if (end == at + 16) continue;
    return name.substr(0, at) + "|" + name.substr(at + 16, end - at - 16) + "|" + name.substr(end);
  }
  // A name without the pattern forms a run of its own.
  return "file|" + name;
}

void RemoveQuietly(const fs::path& path) {
  std::error_code ec;
  fs::remove(path, ec);
}

}  // namespace

bool RotateLogFolder(const fs::path& folder, const LogRetention& retention) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (!fs::is_directory(folder, ec)) return false;

  std::map<std::string, Run> runs;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    std::error_code entryError;
    // glog's links to the current files are made again by the new run.
    if (entry.is_symlink(entryError)) {
      RemoveQuietly(entry.path());
      continue;
    }
    if (!entry.is_regular_file(entryError)) continue;
    Run& run = runs[RunKeyOf(entry.path().filename().string())];
    run.files.push_back(entry.path());
    run.newest = std::max(run.newest, entry.last_write_time(entryError));
    run.bytes += entry.file_size(entryError);
  }

  std::vector<Run*> newestFirst;
  for (auto& [key, run] : runs) newestFirst.push_back(&run);
  std::sort(newestFirst.begin(), newestFirst.end(),
            [](const Run* a, const Run* b) { return a->newest > b->newest; });

  // With the defaults, 9 earlier runs may stay; a runs value of 0 or 1 keeps only the newest.
  const std::size_t earlierRuns = retention.runs > 0 ? retention.runs - 1 : 0;
  std::uintmax_t kept = 0;
  for (std::size_t i = 0; i < newestFirst.size(); ++i) {
    const Run& run = *newestFirst[i];
    // Index 0 is kept even over the byte bound, and its size counts toward it. With 50 MB allowed
    // and runs of 30, 15 and 10 MB, the first two stay, and the third and every older run go.
    const bool keep = i == 0 || (i < earlierRuns && kept + run.bytes <= retention.totalBytes);
    if (keep) {
      kept += run.bytes;
      continue;
    }
    // Once one run goes, every older one goes as well.
    for (std::size_t j = i; j < newestFirst.size(); ++j) {
      for (const fs::path& file : newestFirst[j]->files) RemoveQuietly(file);
    }
    break;
  }
  // The result depends only on whether the folder still exists, not on the removals.
  return fs::is_directory(folder, ec);
}

void PruneCrashReports(const fs::path& folder, std::size_t keep) {
  std::error_code ec;
  std::vector<std::pair<fs::file_time_type, fs::path>> reports;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    std::error_code entryError;
    if (entry.is_regular_file(entryError)) reports.emplace_back(entry.last_write_time(entryError), entry.path());
  }
  // Nothing is sorted or removed when there are at most keep files; a keep of 0 removes every
  // file.
  if (reports.size() <= keep) return;
  // Sorted newest first, so the indexes from keep on are the oldest files.
  std::sort(reports.begin(), reports.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  for (std::size_t i = keep; i < reports.size(); ++i) RemoveQuietly(reports[i].second);
}

}  // namespace foundation
