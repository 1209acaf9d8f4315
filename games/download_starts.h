// Starting download tasks. Each start may fetch a torrent from a slow server, so the starts run
// on a queue of their own (a few at once, in order per task key); a start that fails becomes
// one log line and the main window's not-started message; a paused task asked for again is
// resumed; the engine takes the download speed limit of the settings.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "games/download_task_info.h"
#include "games/product_info.h"
#include "games/task_start_queue.h"
#include "platform/win/window_types.h"

namespace games {

class GameManagement;

// The box of a download that did not start: the game's name and the cause.
inline constexpr wchar_t kDownloadNotStartedText[] = L"%s 下载未能开始|%s";
inline constexpr wchar_t kDownloadNoTorrentText[] = L"无法获取下载文件，请检查网络后重试";
inline constexpr wchar_t kDownloadNoFolderText[] = L"无法写入缓存文件夹，请检查磁盘后重试";
inline constexpr wchar_t kDownloadNoDownloaderText[] = L"下载程序未能启动，请稍后重试";

// What the main window is told of a start's AddDownload result: nothing (message 0) for a start
// or a task that exists, WM_DOWNLOAD_NO_SPACE for a drive too small, else
// WM_DOWNLOAD_NOT_STARTED whose lParam carries the product type and the result.
struct NotStartedMessage {
  win::UINT message = 0;
  win::LPARAM lparam = 0;
};
NotStartedMessage NotStartedMessageOf(int productType, int result);
// From WM_DOWNLOAD_NOT_STARTED's lParam: the product type, and the cause's text for the box.
int NotStartedProductType(win::LPARAM cause);
const wchar_t* NotStartedReason(win::LPARAM cause);

class DownloadStarts {
 public:
  // The starts of queued tasks (at Init and after a finished or failed one) keep their order
  // under this key; each download asked for has its task key.
  static constexpr char kQueuedTasksKey[] = "queued tasks";

  DownloadStarts(std::shared_ptr<GameManagement> management,
                 std::function<void(std::int64_t bytesPerSecond)> setSpeedLimit);
  DownloadStarts(const DownloadStarts&) = delete;
  DownloadStarts& operator=(const DownloadStarts&) = delete;

  // Main thread: the window the failures are posted to (none before it is set).
  void SetMainWindow(win::HWND window) { window_ = window; }

  // AddDownload of the record on a start thread (it fetches the torrent; starts of other
  // products do not wait for it). A drive too small posts WM_DOWNLOAD_NO_SPACE, any other
  // failure WM_DOWNLOAD_NOT_STARTED to the main window; each failure is logged once.
  void Start(const std::wstring& downloadFolder, const ProductInfo& record);
  // A task in the centre asked for again: a paused one is resumed as a queued one starts (its
  // torrent fetched again when needed). True when it was paused.
  bool AskAgain(const std::string& key);
  // A finished task whose package is gone: removed with its files before the next start of
  // its key.
  void RemoveFinished(const std::shared_ptr<DownloadTaskInfo>& task);
  // The queued tasks of the last run (each may fetch its torrent), before any start posted later.
  void ResumeQueuedTasks();
  // StartNextQueuedTask on a start thread: the tick never fetches a torrent.
  void StartNextQueuedTaskLater();
  // After an uninstall removed the game: its finished task and status folder go, before any
  // later start of its key.
  void ForgetUninstalled(const std::string& key);

  // Main thread. The engine's download limit from the settings: speedLimit x 1024 bytes per
  // second when the limit is on, none when it is off. A change is logged; the same limit again
  // does nothing.
  void ApplySpeedLimit();

  // Refuses new starts and waits up to limit for the posted ones; returns how many were left.
  std::size_t Drain(std::chrono::milliseconds limit) { return queue_->Drain(limit); }

 private:
  std::shared_ptr<GameManagement> management_;
  std::function<void(std::int64_t)> setSpeedLimit_;
  std::optional<std::int64_t> appliedSpeedLimit_;  // main thread; unknown until first applied
  win::HWND window_ = nullptr;                      // main thread
  std::shared_ptr<TaskStartQueue> queue_ = std::make_shared<TaskStartQueue>();
};

}  // namespace games
