// The main window's game actions and its run-or-install worker.
#include <glog/logging.h>

#include <atomic>
#include <climits>
#include <thread>

#include "foundation/main_window_messages.h"
#include "foundation/file_helpers.h"
#include "foundation/program_paths.h"
#include "foundation/safe_sprintf.h"
#include "foundation/text_conversions.h"
#include "foundation/thread_guard.h"
#include "games/game_actions.h"
#include "games/game_launchers.h"
#include "platform/win/file_system.h"
#include "platform/win/message_queue.h"
#include "ui/box_main_window.h"
#include "foundation/common_msgbox.h"
#include "ui/main_window_dialogs.h"

namespace client_ui {
namespace {

// Counts the run-or-install threads still going; RunningWorkers reads it without a lock, while
// workers->running is the count that WaitForWorkers blocks on.
std::atomic<int> running_workers{0};

bool IsWebAddress(const std::string& address) {
  return address.rfind("http://", 0) == 0 || address.rfind("https://", 0) == 0;
}

}  // namespace

void CBoxMainWindow::OnGameExited(int id) {
  const int minutes = clientCore->OnGameExited(id);
  LOG(INFO) << "game exited: " << id << " after " << minutes << " min";
  RefreshGamePanel();
}

// A page address means no run or install: a signed-in user gets the page, anyone else gets the
// login window, and false is returned either way. Otherwise repeated clicks are throttled per game
// by a stopwatch keyed "d" plus the id, e.g. "d42".
bool CBoxMainWindow::RunOrInstallGame(int id, const std::string* page) {
  if (page != nullptr) {
    if (isLoggedIn) OpenGamePage(*page);
    else SendMessage(foundation::WM_SHOW_LOGIN, 0, 0);
    return false;
  }
  const std::string key = "d" + std::to_string(id);
  webservices::NamedStopwatch& clock = clientCore->Stopwatch();
  const int elapsed = clock.Elapsed(key);
  // Elapsed seconds decide the case: 1 to 5 drops the request, 6 or more restarts the watch and
  // goes on, and 0 goes on without a restart. E.g. a second click 3 s after the first is dropped,
  // while one 7 s after it starts a new worker.
  if (elapsed >= 1 && elapsed <= 5) {
    LOG(INFO) << "run or install: repeated request dropped for game " << id;
    return false;
  }
  if (elapsed >= 6) clock.Restart(key);
  {
    // Counted under the mutex before the thread exists, so a WaitForWorkers call made right after
    // this cannot miss the new worker.
    std::lock_guard lock(workers->mutex);
    ++workers->running;
  }
  ++running_workers;
  // The thread captures no window object, only the registry reference, the handle, the id and its
  // own copy of workers. Its result therefore reaches the window only as a posted message.
  std::thread([&registry = clientCore->Registry(), window = hwnd_, id, shared = workers] {
    foundation::RunCaught("run-or-install worker", [&] { RunOrInstallWorker(registry, window, id); });
    --running_workers;
    std::lock_guard lock(shared->mutex);
    --shared->running;
    // Notified after the decrement and while the mutex is held, so a waiter woken here sees the
    // new count.
    shared->idle.notify_all();
  }).detach();
  LOG(INFO) << "run or install: worker started for game " << id;
  ShowDownloadTip(hwnd_);
  return true;
}

int CBoxMainWindow::RunningWorkers() { return running_workers; }

// Blocks the caller until every started worker has made its decrement; it stops no worker.
void CBoxMainWindow::WaitForWorkers() {
  std::unique_lock lock(workers->mutex);
  workers->idle.wait(lock, [&] { return workers->running == 0; });
}

// Runs on the worker thread. It refreshes the record, reads its status under the registry lock and
// posts that status as the LPARAM of WM_RUN_OR_INSTALL_RESULT, with the id as the WPARAM. With no
// record nothing is posted, so OnRunOrInstallResult never runs for that click.
void CBoxMainWindow::RunOrInstallWorker(games::GameRegistry& registry, win::HWND window, int id) {
  // A failed refresh leaves a record the registry already holds as it was: that one serves.
  const bool refreshed = registry.RefreshGame(id);
  int status = 0;
  {
    auto lock = registry.Lock();
    const games::GameInfo* game = registry.FindGame(id);
    if (game == nullptr) {
      LOG(WARNING) << "run or install: no record for game " << id;
      return;
    }
    if (!refreshed) LOG(INFO) << "run or install: the catalogue did not answer; the known record of game " << id;
    status = game->status;
  }
  // A window closed meanwhile drops the post: nothing else is touched.
  win::PostMessageW(window, foundation::WM_RUN_OR_INSTALL_RESULT, static_cast<win::WPARAM>(id), status);
}

// Runs on the window thread for each posted result. The record is looked up again, since it may
// have gone after the worker read it.
void CBoxMainWindow::OnRunOrInstallResult(int id, int status) {
  games::GameInfo* game = clientCore->Registry().FindGame(id);
  if (game == nullptr) return;
  LOG(INFO) << "run or install: status " << status << " of game " << id;
  switch (status) {
    case games::kStatusNotInstalled:
      // The record is looked up on the core's worker; the panel is refreshed once it is ready.
      clientCore->AddToDownloadCentre(id, games::kProductGame);
      return;
    case games::kStatusInstalled: {
      games::CloseDownloadTips();
      int launchType = 0;
      std::string page;
      {
        // The launch fields are copied under the lock and used after it is released, so the launch
        // runs without holding the registry.
        auto lock = clientCore->Registry().Lock();
        launchType = game->launchType;
        page = game->launchPageUrl;
      }
      // Launch types 1 and 2 start the game and 4 sends its page request; any other value only
      // refreshes the panel below.
      if (launchType == 1 || launchType == 2) game->Launch(hwnd_, false);
      else if (launchType == 4) games::SendGamePageRequest(hwnd_, page.c_str());
      break;
    }
    case games::kStatusDownloading:
      games::CloseDownloadTips();
      ShowInfoBox(L"该游戏已添加到下载中心", hwnd_);
      break;
    default:
      break;
  }
  RefreshGamePanel();
}

void CBoxMainWindow::OpenGamePage(const std::string& page) {
  // Only http and https addresses are opened; the log gives the length of a refused address, not
  // its text.
  if (!IsWebAddress(page)) {
    LOG(WARNING) << "game page: not a web address, not opened (" << page.size() << " bytes)";
    return;
  }
  const UserRecord& user = clientCore->User();
  pages->OpenInDefaultBrowser(foundation::SafeSprintf("%s?uid=%s&name=%s", page, user.userIdEncoded, user.loginName));
}

void CBoxMainWindow::RunGame(int id) {
  LOG(INFO) << "run game " << id;
  games::GameInfo* game = clientCore->Registry().FindGame(id);
  if (game == nullptr) {
    LOG(WARNING) << "run game: game " << id << " not started: no record of it";
    return;
  }
  std::string name;
  {
    auto lock = clientCore->Registry().Lock();
    name = game->productName;
  }
  webservices::NamedStopwatch& clock = clientCore->Stopwatch();
  // Keyed by product name, so records that share a name share a throttle. An elapsed time of 1 or
  // 2 s drops the start, 3 or more restarts the watch, and 0 starts the game without a restart.
  const int elapsed = clock.Elapsed(name);
  if (elapsed == 1 || elapsed == 2) {
    LOG(INFO) << "run game: game " << id << " not started: it was started " << elapsed << " s ago";
    return;
  }
  if (elapsed >= 3) clock.Restart(name);
  clientCore->LaunchGame(game);
}

void CBoxMainWindow::UninstallGame(int id) {
  // Id 0 picks the game of the selected tile.
  games::GameInfo* game = id != 0 ? clientCore->Registry().FindGame(id) : SelectedGame();
  if (game == nullptr) return;
  // An id asks first; the selected game (0) is uninstalled without a question.
  const bool ask = id != 0;
  games::GameInfo copy;
  {
    auto lock = clientCore->Registry().Lock();
    // A copy taken under the lock gives one consistent name and state for the checks and messages
    // below; the uninstall itself runs on the live record.
    copy = *game;
  }
  // The selected game's real id replaces 0 for the logs and for the core's notice.
  id = copy.id;
  // Judged by the game's state now, not when the menu opened.
  if (copy.IsRunning()) {
    LOG(WARNING) << "uninstall refused: game " << id << " is running";
    ShowErrorBox(foundation::SafeSprintf(kUninstallRunningText, copy.gameName), hwnd_);
    return;
  }
  if (ask) {
    const int answer =
        ShowConfirmBoxEx(foundation::SafeSprintf(L"您确定要卸载%s吗?", copy.gameName), L"确定", L"取消", hwnd_);
    // kMessageBoxNotShown is told apart from a refusal only in the log; both stop the uninstall.
    if (answer != kMessageBoxOk) {
      if (answer == kMessageBoxNotShown)
        LOG(WARNING) << "uninstall not done: game " << id << ": the question could not be shown";
      else
        LOG(INFO) << "uninstall declined: game " << id;
      return;
    }
  }
  LOG(INFO) << "uninstall started: game " << id;
  const games::UninstallOutcome outcome = game->Uninstall(hwnd_);
  switch (outcome.kind) {
    // Shows the same box as the running check made on the copy above.
    case games::UninstallOutcome::kRunning:
      ShowErrorBox(foundation::SafeSprintf(kUninstallRunningText, copy.gameName), hwnd_);
      return;
    case games::UninstallOutcome::kFailed:
      // The state and the lists stay; the core logged the cause.
      ShowErrorBox(foundation::SafeSprintf(kUninstallFailedText, copy.gameName, outcome.reason), hwnd_);
      return;
    case games::UninstallOutcome::kRemoved:
      clientCore->OnUninstallEnded(id, true);
      break;
    case games::UninstallOutcome::kStarted:
      // Off the recent list once the uninstaller has removed it.
      break;
  }
  // Reached only on kRemoved or kStarted: the selection goes back to the first tile and the
  // my-games tab is shown.
  selectedTile = 0;
  SwitchTab(kTabMyGames);
}

void CBoxMainWindow::OnUninstallEnded(int id, bool stillInstalled) {
  // The core is told whether the game is gone, which is the inverse of stillInstalled; only an
  // uninstall that left the game installed goes on to the box.
  clientCore->OnUninstallEnded(id, !stillInstalled);
  if (!stillInstalled) return;
  std::wstring name;
  {
    auto lock = clientCore->Registry().Lock();
    // The name stays empty when the record has gone, and the box is shown all the same.
    if (const games::GameInfo* game = clientCore->Registry().FindGame(id)) name = game->gameName;
  }
  ShowErrorBox(foundation::SafeSprintf(kUninstallFailedText, name, std::wstring(kUninstallNotDoneText)), hwnd_);
}

// Joins a folder and a file with one backslash: "C:\G" + "run.exe" and "C:\G\" + "run.exe" both
// give "C:\G\run.exe". An empty folder gives the file name alone.
std::wstring ShortcutTarget(const std::wstring& installpath, const std::wstring& launcher) {
  std::wstring target = installpath;
  if (!target.empty() && target.back() != L'\\' && target.back() != L'/') target += L'\\';
  return target + launcher;
}

bool CBoxMainWindow::CreateGameShortcut(int id) {
  std::wstring name;
  std::wstring icon;
  std::wstring target;
  {
    auto lock = clientCore->Registry().Lock();
    const games::GameInfo* game = clientCore->Registry().FindGame(id);
    if (game == nullptr) {
      LOG(WARNING) << "shortcut: no game " << id << ", nothing made";
      return false;
    }
    name = game->gameName;
    icon = game->icon.filePath;
    target = ShortcutTarget(game->installpath, game->gameLauncherEXE);
  }
  // The name becomes a file name on the desktop, so characters that a Windows file name cannot
  // hold are refused, as are an empty name or an empty icon.
  if (name.empty() || icon.empty() || name.find_first_of(L"\\/:*?\"<>|") != std::wstring::npos) {
    LOG(WARNING) << "shortcut: game " << id << " has no usable name or icon";
    return false;
  }
  // A desktop entry stands in for the shell link.
  const std::wstring link = foundation::GetDesktopFolder() + name + L".lnk";
  const std::string entry = "[Desktop Entry]\nType=Application\nName=" + foundation::WideToUtf8(name) +
                            "\nExec=\"" + foundation::WideToUtf8(target) + "\"\nIcon=" +
                            foundation::WideToUtf8(icon) + "\n";
  const bool saved = foundation::WriteStringToFile(foundation::WideToAnsi(link), entry);
  if (!saved) LOG(WARNING) << "shortcut: the link of game " << id << " could not be written";
  // And what the Linux desktop shows.
  const bool launchers = games::PutGameLaunchers(id, name, icon);
  if (saved)
    LOG(INFO) << "shortcut: game " << id << ": " << foundation::WideToUtf8(link) << " written"
              << (launchers ? ", with the desktop's launcher" : ", the desktop's launcher not made");
  // Only the write of the link decides the result; the launcher outcome is only logged.
  return saved;
}

// Navigation history.

void CBoxMainWindow::RecordNavigation(const std::string& url) {
  // -1 marks an entry with no game: either any tab other than my games, or my games with nothing
  // selected (id 0).
  const int game = currentTab == kTabMyGames ? SelectedGameId() : 0;
  history->Push({currentTab, url, game != 0 ? game : -1});
  UpdateHistoryArrows();
}

void CBoxMainWindow::UpdateHistoryArrows() {
  if (ui::Control* left = Find(L"leftArrow")) left->SetEnabled(history->CanGoBack());
  if (ui::Control* right = Find(L"rightArrow")) right->SetEnabled(history->CanGoForward());
}

void CBoxMainWindow::ShowHistoryEntry(const NavigationEntry& entry) {
  // Called before the page opens, so it applies to the navigation that this entry itself starts.
  history->SuppressNext();
  // A page of another tab names no game: the tile selected stays.
  if (entry.gameId != -1)
    SelectTileAt(clientCore->Launcher() ? clientCore->Launcher()->IndexOf(entry.gameId) : INT_MAX);
  OpenInMainBrowser(entry.tab, entry.url);
}

}  // namespace client_ui
