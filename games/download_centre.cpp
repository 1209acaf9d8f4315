/*
 * Sorts the management's download tasks into three key sets (downloading, queued, finished) and
 * keeps them current from the management's events, posting badge and count messages to the main
 * window and, while it is open, to the centre's own window. It also runs that window modally,
 * installs finished packages, opens task folders, and runs deletes, removals, starts and resumes
 * on detached threads counted in the shared workers record, so the destructor can wait for them.
 * Deferred file deletions are wrapped to be skipped once the destructor marks closing. Locks go in
 * the order management, then the centre's mutex_.
 */
#include "games/download_centre.h"

#include <glog/logging.h>

#include <filesystem>
#include <system_error>
#include <thread>

#include "foundation/text_conversions.h"
#include "foundation/thread_guard.h"
#include "games/game_event.h"
#include "games/game_management.h"
#include "games/main_window_messages.h"
#include "platform/win/message_queue.h"
#include "platform/win/paths.h"
#include "platform/win/process.h"
#include "platform/win/show_window.h"
#include "platform/win/window_manager.h"

namespace games {
namespace {

// The main window is looked up by class on each post, so a message is simply dropped while no such
// window exists.
void PostToMainWindow(win::UINT message) {
  win::HWND main = win::FindWindowW(kMainWindowClassName, nullptr);
  if (main != nullptr) win::PostMessageW(main, message, 0, 0);
}

void PostBadge() { PostToMainWindow(WM_DOWNLOAD_COUNT_CHANGED); }

// False when the path has no host form or the check fails; the error code keeps is_directory from
// throwing.
bool IsExistingFolder(const std::wstring& windowsPath) {
  auto host = win::ToHostPath(windowsPath);
  std::error_code error;
  return host && std::filesystem::is_directory(*host, error);
}

}  // namespace

// Example: folder L"D:\\Games\\X" with setupExePath L"bin\\setup.exe" gives
// L"D:\\Games\\X\\bin\\setup.exe", and the text before its last backslash, L"D:\\Games\\X\\bin",
// is returned if it is an existing folder; otherwise the download folder is returned.
std::wstring TaskFolderToOpen(const DownloadTaskInfo& task) {
  if (task.setupExePath.empty()) return task.downloadFolder;
  std::wstring setup = task.downloadFolder;
  // A backslash is added only when missing, so a folder ending in one is not doubled.
  if (!setup.empty() && setup.back() != L'\\') setup += L'\\';
  setup += task.setupExePath;
  const auto slash = setup.find_last_of(L'\\');
  if (slash != std::wstring::npos) {
    const std::wstring folder = setup.substr(0, slash);
    if (!folder.empty() && IsExistingFolder(folder)) return folder;
  }
  return task.downloadFolder;
}

DownloadCentre::DownloadCentre(GameManagement& management, IDownloadCentreWindows* windows)
    : IGMObeserver(management), windows_(windows) {
  // Lock order: the management's lock, the observer list, the centre's lock, as when events
  // arrive. Under the management lock no event comes between the sort and the attach.
  auto managementLock = management_.Lock();
  {
    std::lock_guard lock(mutex_);
    // Paused tasks are counted with the queued ones; null tasks and other states go in no set.
    for (const auto& [key, task] : management_.Tasks()) {
      if (!task) continue;
      switch (task->taskStatus) {
        case kTaskRunning: downloading_.insert(key); break;
        case kTaskQueued:
        case kTaskPaused: queued_.insert(key); break;
        case kTaskFinished: finished_.insert(key); break;
        default: break;
      }
    }
  }
  // Attached while the management lock is still held, so no event is lost between the sort and the
  // attach.
  AttachToManagement();
}

DownloadCentre::~DownloadCentre() {
  // The delete and remove threads still see a whole centre; then no event reaches it.
  {
    std::unique_lock lock(workers_->mutex);
    const auto idle = [&] { return workers_->running == 0; };
    // First wait: up to kExitWait for every detached worker to finish.
    if (!workers_->idle.wait_for(lock, kExitWait, idle)) {
      // File deletions not begun yet are skipped from now on.
      workers_->closing = true;
      for (const auto& [number, what] : workers_->jobs)
        LOG(WARNING) << "download centre: " << what << " still running at exit; waiting for it";
      // Second wait of kReleaseWait; jobs still listed after it are only logged.
      if (!workers_->idle.wait_for(lock, kReleaseWait, idle)) {
        for (const auto& [number, what] : workers_->jobs)
          LOG(ERROR) << "download centre: " << what << " left running at exit";
      }
    }
  }
  // Detached only after the waits, so workers that finished in time still reached a live observer.
  DetachFromManagement();
}

void DownloadCentre::Update() {
  const GameEvent event = management_.GetEvent();
  // Events without a task change nothing.
  if (!event.task) return;
  const std::string& key = event.task->taskID;
  switch (event.kind) {
    // An added task goes straight to the downloading set, a queued one to the queued set.
    case kEventTaskAdded: OnTaskAdded(key, downloading_); break;
    case kEventTaskQueued: OnTaskAdded(key, queued_); break;
    case kEventTaskRestarted: OnQueuedTaskStarted(key); break;
    case kEventTaskFinished: OnTaskFinished(key); break;
    case kEventTaskDeleted: OnTaskDeleted(event.task); break;
    case kEventTaskRemoved: OnTaskRemoved(event.task); break;
    default: break;
  }
}

void DownloadCentre::OnTaskAdded(const std::string& key, TaskKeySet& set) {
  std::lock_guard lock(mutex_);
  // A key already in the set posts nothing; a new one refreshes the badge and asks the main window
  // to open the centre.
  if (!set.insert(key).second) return;
  PostBadge();
  PostToMainWindow(WM_OPEN_DOWNLOAD_CENTRE);
}

void DownloadCentre::OnQueuedTaskStarted(const std::string& key) {
  std::lock_guard lock(mutex_);
  // Only a key that was queued moves to downloading; the badge changes only if it was not there
  // already.
  if (queued_.erase(key) == 0) return;
  if (downloading_.insert(key).second) PostBadge();
}

void DownloadCentre::OnTaskFinished(const std::string& key) {
  std::lock_guard lock(mutex_);
  // Only a task that was downloading becomes finished; one finishing while queued is ignored.
  if (downloading_.erase(key) == 0) return;
  finished_.insert(key);
  PostToWindow(WM_DOWNLOAD_CENTRE_SHOW_COMPLETED);
  PostToWindow(WM_DOWNLOAD_CENTRE_UPDATE_COUNT);
}

void DownloadCentre::OnTaskDeleted(const std::shared_ptr<DownloadTaskInfo>& task) {
  std::lock_guard lock(mutex_);
  // The queued set is searched only when the key was not downloading.
  if (downloading_.erase(task->taskID) == 0 && queued_.erase(task->taskID) == 0) return;
  if (IDownloader* downloader = task->downloader) {
    // Cleared before deferring, so the task no longer points at a downloader that is about to be
    // released.
    task->downloader = nullptr;
    // The kit deletes the downloaded files (which takes a while) once the locks are free.
    management_.Defer(UnlessClosing(task, [downloader] { downloader->Release(2); }));
  }
  PostToWindow(WM_DOWNLOAD_CENTRE_UPDATE_COUNT);
  PostBadge();
}

void DownloadCentre::OnTaskRemoved(const std::shared_ptr<DownloadTaskInfo>& task) {
  {
    std::lock_guard lock(mutex_);
    // The lock ends with this scope; only tasks in the finished set are handled.
    if (finished_.erase(task->taskID) == 0) return;
  }
  PostToWindow(WM_DOWNLOAD_CENTRE_UPDATE_COUNT);
  // The task has left the management: its files go once the locks are free.
  management_.Defer(UnlessClosing(task, [task] { task->DeleteFiles(); }));
}

void DownloadCentre::PostToWindow(win::UINT message) {
  std::lock_guard lock(mutex_);
  if (window_ != nullptr) win::PostMessageW(window_, message, 0, 0);
}

int DownloadCentre::GetTaskState(const std::string& key) {
  std::lock_guard lock(mutex_);
  // Queued and paused tasks report as downloading.
  if (downloading_.count(key) != 0 || queued_.count(key) != 0) return kTaskStateDownloading;
  if (finished_.count(key) != 0) return kTaskStateFinished;
  return kTaskStateNone;
}

TaskKeySet DownloadCentre::Downloading() {
  std::lock_guard lock(mutex_);
  // Returns a copy, so the caller reads it without the lock.
  return downloading_;
}

TaskKeySet DownloadCentre::Queued() {
  std::lock_guard lock(mutex_);
  return queued_;
}

TaskKeySet DownloadCentre::Finished() {
  std::lock_guard lock(mutex_);
  return finished_;
}

void DownloadCentre::ShowWindow(win::HWND parent) {
  if (windows_ == nullptr) return;
  bool isVipUser = false;
  {
    std::lock_guard lock(mutex_);
    // A window already open means this call returns at once; otherwise the call blocks for the
    // whole modal loop.
    if (window_ != nullptr) return;
    // The VIP flag is read once here; later SetVipUser calls do not reach a window that is already
    // open.
    isVipUser = isVipUser_;
  }
  // Created without the centre lock: the new window reads the management's tasks, and the
  // management's lock comes before the centre's. Only the main thread opens the window.
  const win::HWND window = windows_->CreateDownloadCentre(parent, isVipUser);
  // A failed creation leaves window_ null and shows nothing.
  if (window == nullptr) return;
  {
    std::lock_guard lock(mutex_);
    window_ = window;
  }
  // The modal loop runs without the centre lock: other threads keep changing the sets.
  windows_->RunModal(window);
  {
    std::lock_guard lock(mutex_);
    // Cleared before the window is destroyed, so later PostToWindow calls no longer target it.
    window_ = nullptr;
  }
  windows_->DestroyDownloadCentre(window);
}

void DownloadCentre::ShowCleanEnvironment(win::HWND parent) {
  if (windows_ != nullptr) windows_->RunCleanEnvironment(parent);
}

bool DownloadCentre::IsWindowOpen() {
  std::lock_guard lock(mutex_);
  return window_ != nullptr;
}

std::function<void()> DownloadCentre::UnlessClosing(const std::shared_ptr<DownloadTaskInfo>& task,
                                                    std::function<void()> work) {
  // The wrapper holds its own share of the workers record and copies of key and folder, so it can
  // still run and log after the centre is gone.
  return [workers = workers_, key = task->taskID, folder = task->downloadFolder, work = std::move(work)] {
    {
      std::lock_guard lock(workers->mutex);
      if (workers->closing) {
        LOG(WARNING) << "download centre: files of " << key << " not deleted at exit; they are left in "
                     << foundation::WideToUtf8(folder);
        return;
      }
    }
    work();
  };
}

void DownloadCentre::DeleteTaskAsync(const std::shared_ptr<DownloadTaskInfo>& task) {
  if (!task) return;
  // The description names the job in the destructor's warnings if it is still running at exit.
  RunDetached("delete of " + task->taskID + " in " + foundation::WideToUtf8(task->downloadFolder),
              [&management = management_, task] { management.DeleteTask(task); });
}

void DownloadCentre::RemoveTaskAsync(const std::shared_ptr<DownloadTaskInfo>& task) {
  if (!task) return;
  RunDetached("removal of " + task->taskID + " in " + foundation::WideToUtf8(task->downloadFolder),
              [&management = management_, task] { management.RemoveTask(task); });
}

void DownloadCentre::StartNextQueuedTaskAsync(bool force) {
  RunDetached("start of the next queued download",
              [&management = management_, force] { management.StartNextQueuedTask(force); });
}

void DownloadCentre::ResumeTaskAsync(const std::shared_ptr<DownloadTaskInfo>& task) {
  RunDetached("resume of download " + task->taskID,
              [&management = management_, task] { management.ResumePausedTask(task); });
}

void DownloadCentre::RunDetached(std::string what, std::function<void()> work) {
  int number = 0;
  {
    std::lock_guard lock(workers_->mutex);
    ++workers_->running;
    number = ++workers_->nextJob;
    workers_->jobs.emplace(number, std::move(what));
  }
  auto finished = [workers = workers_, number] {
    std::lock_guard lock(workers->mutex);
    --workers->running;
    workers->jobs.erase(number);
    workers->idle.notify_all();
  };
  try {
    std::thread([finished, work = std::move(work)] {
      // finished is called after work returns through RunCaught, dropping the count and waking the
      // destructor's waits.
      foundation::RunCaught("download centre worker", work);
      finished();
    }).detach();
  } catch (const std::system_error&) {
    finished();  // no thread: nothing to wait for
  }
}

DownloadCentre::InstallResult DownloadCentre::InstallTask(const std::shared_ptr<DownloadTaskInfo>& task) {
  if (!task) return InstallResult::kNotStarted;
  GameRegistry& registry = management_.Registry();
  ProductInfo copy;
  {
    // The record is copied under the registry lock, and the lock is released before the running
    // check.
    auto lock = registry.Lock();
    const ProductInfo* record = registry.Find(task->productID, task->productType);
    if (record == nullptr) return InstallResult::kNotStarted;
    copy = *record;
  }
  // Judged when it is asked for: a running game's files are not written over.
  if (copy.IsRunning()) {
    LOG(WARNING) << "install refused: product " << copy.id << " is running";
    return InstallResult::kRunning;
  }
  // The record is looked up again under a fresh lock, since it may have been removed while the
  // lock was released; a missing record means not started.
  auto lock = registry.Lock();
  ProductInfo* record = registry.Find(task->productID, task->productType);
  if (record == nullptr) return InstallResult::kNotStarted;
  // The main window found by class, possibly null, is passed to Install.
  return record->Install(task->downloadFolder, win::FindWindowW(kMainWindowClassName, nullptr))
             ? InstallResult::kStarted
             : InstallResult::kNotStarted;
}

bool DownloadCentre::OpenTaskFolder(const std::shared_ptr<DownloadTaskInfo>& task, std::wstring* folder) {
  if (!task) return false;
  const std::wstring target = TaskFolderToOpen(*task);
  const int result = win::ShellExecute(L"open", target, L"", L"", win::SW_SHOWNORMAL);
  // As with ShellExecute, results above 32 mean success.
  if (result > 32) return true;
  LOG(WARNING) << "folder of download " << task->taskID << " not opened (error " << result
               << "): " << foundation::WideToUtf8(target);
  // On failure the caller gets the target path so it can show it.
  if (folder != nullptr) *folder = target;
  return false;
}

// Asks the open centre window to refresh its install states; nothing is sent while it is closed.
void DownloadCentre::OnInstallFinished() { PostToWindow(WM_DOWNLOAD_CENTRE_INSTALL_STATES); }

void DownloadCentre::SetVipUser(bool isVipUser) {
  std::lock_guard lock(mutex_);
  isVipUser_ = isVipUser;
}

}  // namespace games
