#include "games/uninstalled_download.h"

#include <glog/logging.h>

#include <filesystem>
#include <memory>
#include <system_error>

#include "foundation/text_conversions.h"
#include "games/download_task_info.h"
#include "games/game_management.h"
#include "games/status_folder.h"

namespace games {

void ForgetDownloadOfUninstalled(GameManagement& management, const std::string& taskKey) {
  if (taskKey.empty()) return;
  if (const std::shared_ptr<DownloadTaskInfo> task = management.FindTask(taskKey)) {
    bool finished = false;
    {
      auto lock = management.Lock();
      finished = task->taskStatus == kTaskFinished;
    }
    if (!finished) {
      LOG(INFO) << "uninstall: the download " << taskKey << " is not finished and stays";
      return;
    }
    // Its files and status go with it (the download centre's removal).
    management.RemoveTask(task);
  }
  const std::wstring folder = StatusFolderOf(taskKey);
  const auto host = HostPathOf(folder);
  if (!host) return;
  std::error_code error;
  if (!std::filesystem::exists(*host, error)) return;
  std::filesystem::remove_all(*host, error);
  if (error)
    LOG(WARNING) << "uninstall: the status folder " << foundation::WideToUtf8(folder) << " could not be removed: "
                 << error.message();
  else
    LOG(INFO) << "uninstall: the status folder of " << taskKey << " removed";
}

}  // namespace games
