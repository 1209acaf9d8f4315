// The published window of class "VantoParvoloUIMainFrame" that the program runs until the
// main window exists. It serves what a second instance and other programs send: being shown
// and brought forward, a forwarded command line (dispatched as a URL command), and the exit
// messages; with a client core, also its one-second download poll and the game messages.
#pragma once

#include <memory>
#include <string>

#include "foundation/plinthor_options.h"
#include "games/client_core.h"
#include "platform/win/window_types.h"
#include "programs/parvolo/game_messages.h"

namespace parvolo {

class StartupWindow {
 public:
  static constexpr win::UINT_PTR kCoreTickTimer = 100;
  static constexpr win::UINT kCoreTickMs = 1000;

  // The core (optional) must outlive the window.
  explicit StartupWindow(std::shared_ptr<foundation::PlinthorOptions> options,
                         games::ClientCore* core = nullptr);
  ~StartupWindow();
  StartupWindow(const StartupWindow&) = delete;
  StartupWindow& operator=(const StartupWindow&) = delete;

  // Registers the class and creates the window, findable from other programs; with a core,
  // attaches it and starts the poll timer. False when either fails.
  bool Create();
  win::HWND hwnd() const { return hwnd_; }

  // Serves messages until the window has been closed; WM_CLOSE posted to the thread (no
  // window) closes it too. Returns the exit code.
  int RunMessageLoop();

  // What a forwarded command line did: the text, and whether it held a URL command.
  struct Forwarded {
    std::wstring command_line;
    bool dispatched = false;
  };
  Forwarded HandleCommandLine(const std::wstring& command_line);

 private:
  win::LRESULT HandleMessage(win::HWND hwnd, win::UINT message, win::WPARAM wparam, win::LPARAM lparam);
  // Hides the window, clears the shared login record, shuts the core down (the downloader
  // registry and the engine with it; the registry alone without a core), releases the login
  // segment and closes the window; the message loop then ends with 0.
  void ExitApplication();

  std::shared_ptr<foundation::PlinthorOptions> options_;
  games::ClientCore* core_;
  std::unique_ptr<GameMessages> games_;
  win::HWND hwnd_ = nullptr;
  bool class_registered_ = false;
  bool exiting_ = false;
};

}  // namespace parvolo
