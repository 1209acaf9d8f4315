// The download centre: the downloading, queued and finished task keys the download-centre
// window shows, the main window's download badge, and the window's task actions.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <map>
#include <set>
#include <string>

#include "games/download_centre_windows.h"
#include "games/download_task_info.h"
#include "games/observer.h"
#include "platform/win/window_types.h"

namespace games {

using TaskKeySet = std::set<std::string>;

// GetTaskState results.
inline constexpr int kTaskStateNone = 0;
inline constexpr int kTaskStateDownloading = 1;  // downloading or queued
inline constexpr int kTaskStateFinished = 2;

// The folder of the task's setup program when it exists, else its download folder.
std::wstring TaskFolderToOpen(const DownloadTaskInfo& task);

class DownloadCentre final : public IGMObeserver {
 public:
  // Sorts the keys of the existing tasks by their status and registers as observer, both
  // under the management lock (no event in between is missed).
  DownloadCentre(GameManagement& management, IDownloadCentreWindows* windows = nullptr);
  // Waits for the delete, remove and start threads still running (they use the management)
  // a bounded time: kExitWait; then the file deletions not begun yet are skipped (the folders
  // left are logged), what still runs is logged and gets up to kReleaseWait more (an engine
  // release ends within its own time-out); what runs after that is logged as left running.
  ~DownloadCentre() override;
  static constexpr std::chrono::milliseconds kExitWait{3000};
  static constexpr std::chrono::milliseconds kReleaseWait{35000};

  // Called with the management lock held; a deleted task's transfer is released and a
  // removed task's files deleted after the management released its lock (Defer).
  void Update() override;

  int GetTaskState(const std::string& key);
  TaskKeySet Downloading();
  TaskKeySet Queued();
  TaskKeySet Finished();

  // Main thread only. A second call while the window is open does nothing.
  void ShowWindow(win::HWND parent);
  void ShowCleanEnvironment(win::HWND parent);
  bool IsWindowOpen();

  // GameManagement::DeleteTask and RemoveTask on a detached thread of their own.
  void DeleteTaskAsync(const std::shared_ptr<DownloadTaskInfo>& task);
  void RemoveTaskAsync(const std::shared_ptr<DownloadTaskInfo>& task);
  // GameManagement::StartNextQueuedTask on a detached thread (it may fetch a torrent).
  void StartNextQueuedTaskAsync(bool force);
  // GameManagement::ResumePausedTask on a centre thread (it may fetch the torrent).
  void ResumeTaskAsync(const std::shared_ptr<DownloadTaskInfo>& task);

  // What InstallTask came to.
  enum class InstallResult {
    kStarted,     // the record's installer, with the main window as owner
    kNotStarted,  // no task, no product record, or its package is missing
    kRunning,     // refused: the game runs
  };
  // The record's installer for the task's package; refused while the game runs.
  InstallResult InstallTask(const std::shared_ptr<DownloadTaskInfo>& task);
  // Opens TaskFolderToOpen of the task. When no program opened it: false, with the folder in
  // `folder` (if given) and a log line.
  bool OpenTaskFolder(const std::shared_ptr<DownloadTaskInfo>& task, std::wstring* folder = nullptr);

  void SetVipUser(bool isVipUser);
  // An installer ended and its record was updated: the open window shows the install states
  // now rather than at its next tick.
  void OnInstallFinished();

 private:
  void OnTaskAdded(const std::string& key, TaskKeySet& set);
  void OnQueuedTaskStarted(const std::string& key);
  void OnTaskFinished(const std::string& key);
  void OnTaskDeleted(const std::shared_ptr<DownloadTaskInfo>& task);
  void OnTaskRemoved(const std::shared_ptr<DownloadTaskInfo>& task);
  void PostToWindow(win::UINT message);
  // what: the job as the exit log names it.
  void RunDetached(std::string what, std::function<void()> work);
  // The deferred file deletion of a task: skipped (its folder logged) once the centre closes.
  std::function<void()> UnlessClosing(const std::shared_ptr<DownloadTaskInfo>& task, std::function<void()> work);

  // The detached threads still running; shared with them, so a thread that ends while the
  // centre goes away still finds it.
  struct Workers {
    std::mutex mutex;
    std::condition_variable idle;
    int running = 0;
    bool closing = false;
    int nextJob = 0;
    std::map<int, std::string> jobs;  // running, by number
  };

  TaskKeySet downloading_;
  TaskKeySet queued_;
  TaskKeySet finished_;
  win::HWND window_ = nullptr;
  std::recursive_mutex mutex_;
  IDownloadCentreWindows* windows_;
  bool isVipUser_ = false;
  std::shared_ptr<Workers> workers_ = std::make_shared<Workers>();
};

}  // namespace games
