#include "games/uninstalled_download.h"

#include <glog/logging.h>

#include <filesystem>
#include <system_error>

#include "foundation/text_conversions.h"
#include "games/game_management.h"
#include "games/status_folder.h"

namespace games {

void ForgetDownloadOfUninstalled(GameManagement& management, const std::string& taskKey) {
  if (taskKey.empty()) return;
  // A task in the download centre keeps its folder: a finished one's package may be
  // installed again, one still going is the person's current download.
  if (management.FindTask(taskKey)) {
    LOG(INFO) << "uninstall: the download " << taskKey << " stays in the download centre with its files";
    return;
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
