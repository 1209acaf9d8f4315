#include "games/task_recovery.h"

#include <chrono>
#include <filesystem>
#include <memory>

#include "games/download_task_info.h"
#include "games/game_management.h"
#include "games/install_started_mark.h"
#include "games/status_folder.h"
#include "games/task_keys.h"
#include "games/torrent_cache.h"
#include "platform/bt/resume_file.h"

namespace games {
namespace {

// The product a task key names: the type whose key letter it carries and the id after "_".
bool ParseTaskKey(const std::string& key, int& type, int& id) {
  const auto underscore = key.find('_');
  if (underscore == std::string::npos || underscore + 1 >= key.size()) return false;
  const std::string digits = key.substr(underscore + 1);
  if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) return false;
  id = std::stoi(digits);
  for (type = kProductGame; type <= kProductTools; ++type) {
    if (MakeTaskKey(type, id) == key) return true;
  }
  return false;
}

}  // namespace

std::vector<std::string> RecoverTasksFromStatusFolders(GameManagement& management,
                                                       const std::wstring& downloadFolder) {
  std::vector<std::string> recovered;
  const auto statusRoot = HostPathOf(CacheFolder() + L"status\\");
  if (!statusRoot) return recovered;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(*statusRoot, ec)) {
    std::error_code entryError;
    if (!entry.is_directory(entryError)) continue;
    const std::string key = entry.path().filename().string();
    int type = 0;
    int id = 0;
    if (!ParseTaskKey(key, type, id) || management.FindTask(key)) continue;

    auto task = std::make_shared<DownloadTaskInfo>();
    {
      GameRegistry& registry = management.Registry();
      auto lock = registry.Lock();
      const ProductInfo* record = registry.Find(id, type);
      if (record == nullptr || record->status == kStatusInstalled) continue;
      task->productName = record->gameName;
      task->setupExePath = record->setupFile;
      task->torrentFilePath = TorrentCachePathOf(record->torrentUrl);
    }
    // A download that was complete (its game installed, uninstalled since or left alone) is
    // not revived, unless its installer was started and never seen to end: then it comes
    // back finished, marked as an install not completed.
    const bool complete = bt::HoldsCompleteDownload(entry.path());
    const bool cutShort = InstallWasCutShort(key);
    if (complete && !cutShort) continue;
    task->taskID = key;
    task->productID = id;
    task->productType = type;
    task->downloadFolder = downloadFolder;
    task->startTime = std::chrono::time_point_cast<TaskTime::duration>(std::chrono::system_clock::now());
    task->packBytes = TorrentTotalSize(task->torrentFilePath).value_or(0);
    task->packSizeMB = static_cast<int>(task->packBytes >> 20);
    // Nobody asked for it in this run: it waits, paused, until the person resumes it.
    task->taskStatus = complete ? kTaskFinished : kTaskPaused;
    task->installCutShort = complete;
    management.AddTask(false, task);
    recovered.push_back(key);
  }
  return recovered;
}

}  // namespace games
