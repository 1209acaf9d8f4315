// The published window of class "VantoParvoloUIMainFrame" that the program runs until the
// main window exists. It serves what a second instance and other programs send: being shown
// and brought forward, a forwarded command line (dispatched as a URL command), and the exit
// messages.
#pragma once

#include <memory>
#include <string>

#include "foundation/plinthor_options.h"
#include "platform/win/window_types.h"

namespace parvolo {

class StartupWindow {
 public:
  explicit StartupWindow(std::shared_ptr<foundation::PlinthorOptions> options);
  ~StartupWindow();
  StartupWindow(const StartupWindow&) = delete;
  StartupWindow& operator=(const StartupWindow&) = delete;

  // Registers the class and creates the window, findable from other programs. False when
  // either fails.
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
  // Hides the window, clears the shared login record, shuts the downloader registry down,
  // releases the login segment and closes the window; the message loop then ends with 0.
  void ExitApplication();

  std::shared_ptr<foundation::PlinthorOptions> options_;
  win::HWND hwnd_ = nullptr;
  bool class_registered_ = false;
  bool exiting_ = false;
};

}  // namespace parvolo
