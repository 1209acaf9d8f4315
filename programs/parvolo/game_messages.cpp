/*
 * Turns the main window's game messages into calls on the client core and its game registry, and
 * logs each one it handles. A run-or-install request is split across threads: the main thread
 * drops repeats and starts a detached worker; the worker refreshes the game's record and posts its
 * status back as WM_RUN_OR_INSTALL_RESULT; the main thread then acts on that status. Workers are
 * counted twice: in a process-wide atomic, and in a Workers block shared by pointer, which
 * WaitForWorkers and the destructor wait on. Record fields are copied under the registry's lock
 * and used after it is released.
 */
#include "programs/parvolo/game_messages.h"

#include <glog/logging.h>

#include <atomic>
#include <thread>

#include "foundation/main_window_messages.h"
#include "foundation/safe_sprintf.h"
#include "foundation/text_conversions.h"
#include "games/game_actions.h"
#include "platform/win/message_queue.h"
#include "platform/win/window_manager.h"
#include "ui/common_msgbox.h"

namespace parvolo {
namespace {

// WM_CLOSE_DOWNLOAD_CENTRE searches by this class name, so a window of any other class is not
// closed.
constexpr wchar_t kDownloadCentreClassName[] = L"DownloadCenterFrame";

// Flushing after each line keeps the entry on disk even when the process ends right after it.
void Log(const std::string& text) {
  LOG(INFO) << text;
  google::FlushLogFiles(google::GLOG_INFO);
}

// Counts the workers of every GameMessages object in the process, unlike the per-object Workers
// block; RunningWorkers reads it.
std::atomic<int> running_workers{0};

// Most messages carry the game id in wparam, narrowed to int here.
int IdOf(win::WPARAM wparam) { return static_cast<int>(wparam); }

std::string Describe(const char* what, int id) { return std::string(what) + " " + std::to_string(id); }

}  // namespace

GameMessages::GameMessages(games::ClientCore& core, win::HWND window) : core_(core), window_(window) {}

GameMessages::~GameMessages() { WaitForWorkers(); }

void GameMessages::WaitForWorkers() {
  std::unique_lock lock(workers_->mutex);
  workers_->idle.wait(lock, [&] { return workers_->running == 0; });
}

// result is always 0; the return value only says whether the message was one of these, so that the
// caller can fall back to the default procedure otherwise.
bool GameMessages::Handle(win::UINT message, win::WPARAM wparam, win::LPARAM lparam, win::LRESULT& result) {
  result = 0;
  const int id = IdOf(wparam);
  switch (message) {
    case foundation::WM_RUN_OR_INSTALL_GAME:
      // A nonzero lparam is only logged and no worker is started.
      if (lparam != 0) {
        Log(Describe("run or install: a page address is not opened without a browser, game", id));
      } else {
        Log(Describe(RunOrInstallGame(id) ? "run or install: worker started for game"
                                          : "run or install: repeated request dropped for game",
                     id));
      }
      return true;
    case foundation::WM_RUN_OR_INSTALL_RESULT:
      OnRunOrInstallResult(id, static_cast<int>(lparam));
      return true;
    case foundation::WM_ADD_TO_DOWNLOAD_CENTRE:
      Log(Describe("add to the download centre: game", id));
      core_.AddToDownloadCentre(id, games::kProductGame);
      return true;
    case foundation::WM_INSTALL_FINISHED:
      core_.RefreshInstalledGames();
      Log(Describe(lparam != 0 ? "installed: game" : "installer ended without an install: game", id));
      return true;
    case foundation::WM_UNINSTALL_FINISHED:
      Log(Describe(lparam == 0 ? "uninstalled: game" : "uninstaller ended, still installed: game", id));
      return true;
    case foundation::WM_GAME_STARTED:
      core_.OnGameStarted(id);
      Log(Describe("game started:", id));
      return true;
    case foundation::WM_GAME_EXITED: {
      const int minutes = core_.OnGameExited(id);
      Log(Describe("game exited:", id) + " after " + std::to_string(minutes) + " min");
      return true;
    }
    case foundation::WM_RECENT_GAMES_CHANGED:
      // Here wparam is the change and lparam the game, unlike the other cases; without a launcher
      // nothing is applied, but the message is still logged.
      if (core_.Launcher()) core_.Launcher()->ApplyRecentGamesChange(static_cast<int>(wparam), static_cast<int>(lparam));
      Log("recent games: change " + std::to_string(wparam) + " of game " + std::to_string(lparam));
      return true;
    case foundation::WM_RUN_GAME:
      Log(Describe("run game", id));
      RunGame(id);
      return true;
    case foundation::WM_VIEW_GAME:
      Log(Describe("view game", id));
      return true;
    case foundation::WM_UNINSTALL_GAME:
      Log(Describe("uninstall game", id));
      UninstallGame(id);
      return true;
    case foundation::WM_OPEN_GAME_PAGE: {
      // wparam carries a pointer to a string in this process; a null pointer is logged as an empty
      // page.
      const auto* page = reinterpret_cast<const std::string*>(wparam);
      Log("game page (no browser yet): " + (page != nullptr ? *page : std::string()));
      return true;
    }
    case foundation::WM_CLOSE_DOWNLOAD_CENTRE: {
      const win::HWND centre = win::FindWindowW(kDownloadCentreClassName, nullptr);
      if (centre != nullptr) win::SendMessageW(centre, win::WM_CLOSE, 0, 0);
      Log("close the download centre");
      return true;
    }
    case foundation::WM_OPEN_DOWNLOAD_CENTRE:
      Log("download centre asked for (no window yet)");
      return true;
    case foundation::WM_DOWNLOAD_COUNT_CHANGED: {
      const auto& centre = core_.Centre();
      // With no centre the count is 0; otherwise it is downloading plus queued, so 2 + 3 logs 5.
      const std::size_t count = centre ? centre->Downloading().size() + centre->Queued().size() : 0;
      Log("downloads: " + std::to_string(count));
      return true;
    }
    default:
      return false;
  }
}

bool GameMessages::RunOrInstallGame(int id) {
  // Each game id gets its own entry in the core's stopwatch.
  const std::string key = "d" + std::to_string(id);
  webservices::NamedStopwatch& stopwatch = core_.Stopwatch();
  const int elapsed = stopwatch.Elapsed(key);
  // For example, an elapsed of 3 drops the request, 7 restarts the stopwatch and starts a worker,
  // and 0 starts one without a restart.
  if (elapsed >= 1 && elapsed <= 5) return false;
  if (elapsed >= 6) stopwatch.Restart(key);
  {
    // The count rises before the thread exists, so a WaitForWorkers called right after this
    // returns still waits for the new worker.
    std::lock_guard lock(workers_->mutex);
    ++workers_->running;
  }
  ++running_workers;
  // The worker captures the registry, the window handle and the shared Workers pointer, not this,
  // so it can still decrement and notify after this object is gone.
  std::thread([&registry = core_.Registry(), window = window_, id, workers = workers_] {
    RunOrInstallWorker(registry, window, id);
    --running_workers;
    std::lock_guard lock(workers->mutex);
    --workers->running;
    workers->idle.notify_all();
  }).detach();
  return true;
}

int GameMessages::RunningWorkers() { return running_workers; }

void GameMessages::RunOrInstallWorker(games::GameRegistry& registry, win::HWND window, int id) {
  // A failed refresh leaves a record the registry already holds as it was: that one serves.
  const bool refreshed = registry.RefreshGame(id);
  int status = 0;
  {
    auto lock = registry.Lock();
    const games::GameInfo* game = registry.FindGame(id);
    if (game == nullptr) {
      Log(Describe("run or install: no record for game", id));
      // With no record nothing is posted, so the main thread gets no result for this request.
      return;
    }
    if (!refreshed) Log(Describe("run or install: the catalogue did not answer; the known record of game", id));
    status = game->status;
  }
  // The status travels in lparam and Handle reads it back as an int.
  win::PostMessageW(window, foundation::WM_RUN_OR_INSTALL_RESULT, static_cast<win::WPARAM>(id), status);
}

void GameMessages::OnRunOrInstallResult(int id, int status) {
  // The record is looked up again on the main thread; if it has gone since the worker ran, nothing
  // happens.
  games::GameInfo* game = core_.Registry().FindGame(id);
  if (game == nullptr) return;
  Log(Describe("run or install: status", status) + " of game " + std::to_string(id));
  switch (status) {
    case games::kStatusNotInstalled:
      core_.AddToDownloadCentre(id, games::kProductGame);
      break;
    case games::kStatusInstalled: {
      games::CloseDownloadTips();
      int launchType = 0;
      std::string page;
      {
        auto lock = core_.Registry().Lock();
        launchType = game->launchType;
        page = game->launchPageUrl;
      }
      // For any other launch type, the installed case does nothing beyond closing the tips.
      if (launchType == 1 || launchType == 2) game->Launch(window_, false);
      else if (launchType == 4) games::SendGamePageRequest(window_, page.c_str());
      break;
    }
    case games::kStatusDownloading:
      games::CloseDownloadTips();
      client_ui::ShowInfoBox(L"该游戏已添加到下载中心", window_);
      break;
    default:
      break;
  }
}

void GameMessages::RunGame(int id) {
  games::GameInfo* game = core_.Registry().FindGame(id);
  if (game == nullptr) return;
  std::string name;
  {
    auto lock = core_.Registry().Lock();
    name = game->productName;
  }
  webservices::NamedStopwatch& stopwatch = core_.Stopwatch();
  const int elapsed = stopwatch.Elapsed(name);
  // For example, an elapsed of 2 drops the launch, 4 restarts the stopwatch and launches, and 0
  // launches without a restart.
  if (elapsed == 1 || elapsed == 2) return;
  if (elapsed >= 3) stopwatch.Restart(name);
  core_.LaunchGame(game);
}

void GameMessages::UninstallGame(int id) {
  // An id of 0 returns before any registry lookup.
  if (id == 0) return;  // no selected game without the real main window
  games::GameInfo* game = core_.Registry().FindGame(id);
  if (game == nullptr) return;
  std::wstring name;
  {
    auto lock = core_.Registry().Lock();
    name = game->gameName;
  }
  const int answer = client_ui::ShowConfirmBoxEx(foundation::SafeSprintf(L"您确定要卸载%s吗?", name),
                                                 L"确定", L"取消", window_);
  // Any answer other than OK, including a box closed unanswered, counts as declined.
  if (answer != client_ui::kMessageBoxOk) {
    Log(Describe("uninstall declined: game", id));
    return;
  }
  game->Uninstall(window_);
  core_.RemoveFromRecentGames(id);
  Log(Describe("uninstall started: game", id));
}

}  // namespace parvolo
