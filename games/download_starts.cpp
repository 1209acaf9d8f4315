/*
 * Turns AddDownload results into main-window messages and posts each start, resume, removal,
 * queued-task step and uninstall clean-up onto the start queue under a key. Jobs under one key
 * keep their order while other keys go on. Each job captures its own copy of the management
 * pointer, and never this object. The speed limit reaches the engine only when its value differs
 * from the last one pushed.
 */
#include "games/download_starts.h"

#include <glog/logging.h>

#include <utility>

#include "foundation/setting_store.h"
#include "foundation/text_conversions.h"
#include "games/game_management.h"
#include "games/main_window_messages.h"
#include "games/task_keys.h"
#include "games/uninstalled_download.h"
#include "platform/win/message_queue.h"

namespace games {

NotStartedMessage NotStartedMessageOf(int productType, int result) {
  if (result == kAddDownloadStarted || result == kAddDownloadTaskExists) return {};
  if (result == kAddDownloadNoSpace) return {WM_DOWNLOAD_NO_SPACE, 0};
  // The product type goes above bit 16 and the result's low 16 bits below it: type 3 with result 5
  // gives 0x30005.
  return {WM_DOWNLOAD_NOT_STARTED, static_cast<win::LPARAM>((productType << 16) | (result & 0xFFFF))};
}

int NotStartedProductType(win::LPARAM cause) { return static_cast<int>(cause >> 16); }

const wchar_t* NotStartedReason(win::LPARAM cause) {
  const int result = static_cast<int>(cause & 0xFFFF);
  // Any result other than the no-torrent and no-folder ones falls to the downloader text.
  return result == kAddDownloadNoTorrent  ? kDownloadNoTorrentText
         : result == kAddDownloadNoFolder ? kDownloadNoFolderText
                                          : kDownloadNoDownloaderText;
}

DownloadStarts::DownloadStarts(std::shared_ptr<GameManagement> management,
                               std::function<void(std::int64_t)> setSpeedLimit)
    : management_(std::move(management)), setSpeedLimit_(std::move(setSpeedLimit)) {}

void DownloadStarts::Start(const std::wstring& downloadFolder, const ProductInfo& record) {
  if (!management_) return;
  const std::string key = TaskKeyOf(record);
  // The window is captured when the job is posted, so a window set later is not told of this
  // start's failure.
  queue_->Post(key, [management = management_, downloadFolder, record, key, window = window_] {
    const int result = management->AddDownload(downloadFolder, record);
    const NotStartedMessage told = NotStartedMessageOf(record.productType, result);
    // Message 0 means started or already present: there is nothing to log or post.
    if (told.message == 0) return;
    const char* cause = result == kAddDownloadNoTorrent  ? "the torrent could not be fetched from "
                        : result == kAddDownloadNoSpace  ? "not enough free space in "
                        : result == kAddDownloadNoFolder ? "the cache folder cannot be written, "
                                                         : "the downloader did not start, ";
    // A torrent failure names the torrent URL; every other cause names the download folder.
    const std::string where =
        result == kAddDownloadNoTorrent ? record.torrentUrl : foundation::WideToUtf8(downloadFolder);
    LOG(WARNING) << "download of " << key << " not started: " << cause << where;
    // The record's id goes in wParam, beside the packed cause in lParam.
    if (window != nullptr) win::PostMessageW(window, told.message, static_cast<win::WPARAM>(record.id), told.lparam);
  });
}

bool DownloadStarts::AskAgain(const std::string& key) {
  if (!management_) return false;
  const auto task = management_->FindTask(key);
  if (!task) return false;
  {
    // Only the status check holds the lock. The resume job runs later, so the task's state can
    // change before then.
    auto lock = management_->Lock();
    if (task->taskStatus != kTaskPaused) return false;
  }
  queue_->Post(key, [management = management_, task] { management->ResumePausedTask(task); });
  return true;
}

void DownloadStarts::RemoveFinished(const std::shared_ptr<DownloadTaskInfo>& task) {
  if (!management_ || !task) return;
  // Posted under the task's ID, so it keeps its order among the jobs under that same key.
  queue_->Post(task->taskID, [management = management_, task] { management->RemoveTask(task); });
}

void DownloadStarts::ResumeQueuedTasks() {
  if (!management_) return;
  queue_->Post(kQueuedTasksKey, [management = management_] { management->ResumeQueuedTasks(); });
}

void DownloadStarts::StartNextQueuedTaskLater() {
  if (!management_) return;
  // Shares kQueuedTasksKey with ResumeQueuedTasks, so a resumption posted earlier runs before this
  // next start.
  queue_->Post(kQueuedTasksKey, [management = management_] { management->StartNextQueuedTask(false); });
}

void DownloadStarts::ForgetUninstalled(const std::string& key) {
  if (!management_) return;
  queue_->Post(key, [management = management_, key] { ForgetDownloadOfUninstalled(*management, key); });
}

void DownloadStarts::ApplySpeedLimit() {
  const foundation::DownloadSetting download = foundation::SettingStore::Instance().Download();
  // Off is a limit too (0, none): the running transfers and the next ones take it at once.
  const std::int64_t bytes = foundation::DownloadSpeedLimitBytes(download);
  // Compared with the last value pushed, not with the setting. An unchanged limit skips the engine
  // call and the log, and the first call always applies.
  if (appliedSpeedLimit_ && *appliedSpeedLimit_ == bytes) return;
  setSpeedLimit_(bytes);
  appliedSpeedLimit_ = bytes;
  if (bytes == 0) {
    LOG(INFO) << "download speed limit off";
  } else {
    // Integer KB/s: 524288 bytes is logged as 512.
    LOG(INFO) << "download speed limit " << bytes / 1024 << " KB/s";
  }
}

}  // namespace games
