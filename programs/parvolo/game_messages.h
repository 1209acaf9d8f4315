// The game messages of the main window, handled for the interim window with the client core:
// run or install a game, add it to the download centre, the installer's end, play time, the
// recent list, starting, viewing and uninstalling a game. Every handled message is logged.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "games/client_core.h"
#include "platform/win/window_types.h"

namespace parvolo {

class GameMessages {
 public:
  GameMessages(games::ClientCore& core, win::HWND window);
  // Waits for the run-or-install workers it started.
  ~GameMessages();
  GameMessages(const GameMessages&) = delete;
  GameMessages& operator=(const GameMessages&) = delete;

  // Handles the message when it is one of the game messages; false otherwise.
  bool Handle(win::UINT message, win::WPARAM wparam, win::LPARAM lparam, win::LRESULT& result);

  // The main-thread part of a run-or-install request: drops a repeat of the same game within
  // 1 to 5 s, else starts the worker. True when a worker was started.
  bool RunOrInstallGame(int id);
  // Refreshes the game's record and hands what to do to the main thread (posted
  // WM_RUN_OR_INSTALL_RESULT). Runs on a thread of its own.
  static void RunOrInstallWorker(games::GameRegistry& registry, win::HWND window, int id);
  // Workers started and not yet ended.
  static int RunningWorkers();
  // Returns once every worker this object started has ended (a request ends by its
  // time-out): they use the registry and libcurl, which go away at exit.
  void WaitForWorkers();
  // Main thread: by the refreshed status, adds the game to the download centre, starts it or
  // says it is in the download centre already.
  void OnRunOrInstallResult(int id, int status);
  // Drops a repeat within 1 to 2 s, else ClientCore::LaunchGame.
  void RunGame(int id);
  // Asks, then uninstalls and takes the game off the recent list.
  void UninstallGame(int id);

 private:
  // The workers still running; shared with them, so one that ends late still finds it.
  struct Workers {
    std::mutex mutex;
    std::condition_variable idle;
    int running = 0;
  };

  games::ClientCore& core_;
  win::HWND window_;
  std::shared_ptr<Workers> workers_ = std::make_shared<Workers>();
};

}  // namespace parvolo
