/*
 * Registers the main window class and creates a window of it, which other programs can find;
 * HandleMessage serves its messages. With a client core, creation also attaches the window to the
 * core, creates GameMessages and starts a one-second timer that polls downloads. Every close path
 * (a window WM_CLOSE, a thread WM_CLOSE, or the exit messages) goes through ExitApplication, which
 * runs once and destroys the window. WM_DESTROY then posts the quit message and the message loop
 * ends. Once exiting has begun, timer polls and game messages are ignored.
 */
#include "programs/parvolo/startup_window.h"

#include <glog/logging.h>

#include "foundation/main_window_messages.h"
#include "foundation/shared_login_info.h"
#include "foundation/single_instance.h"
#include "foundation/text_conversions.h"
#include "games/downloader_registry.h"
#include "platform/win/message_queue.h"
#include "platform/win/message_timers.h"
#include "platform/win/window_manager.h"

namespace parvolo {
namespace {

void Log(const std::string& text) {
  LOG(INFO) << text;
  google::FlushLogFiles(google::GLOG_INFO);
}

}  // namespace

StartupWindow::StartupWindow(std::shared_ptr<foundation::PlinthorOptions> options,
                             games::ClientCore* core)
    : options_(std::move(options)), core_(core) {}

StartupWindow::~StartupWindow() {
  // The window procedure captures this, so the window is destroyed here, before the object is.
  if (hwnd_ != nullptr && win::IsWindow(hwnd_)) win::DestroyWindow(hwnd_);
  if (class_registered_) win::UnregisterClassW(foundation::kMainWindowClassName);
}

bool StartupWindow::Create() {
  win::WNDCLASSW window_class;
  window_class.style = win::CS_PUBLISHED;
  window_class.lpszClassName = foundation::kMainWindowClassName;
  // Capturing this ties the window procedure to this object's lifetime.
  window_class.lpfnWndProc = [this](win::HWND hwnd, win::UINT message, win::WPARAM wparam,
                                    win::LPARAM lparam) { return HandleMessage(hwnd, message, wparam, lparam); };
  class_registered_ = win::RegisterClassW(window_class) != 0;
  if (!class_registered_) return false;
  hwnd_ = win::CreateWindowExW(0, foundation::kMainWindowClassName, L"", 0);
  if (hwnd_ == nullptr) return false;
  // These carry pointers into this process: another program cannot send them.
  for (const win::UINT message : {foundation::WM_OPEN_GAME_PAGE, foundation::WM_RUN_OR_INSTALL_GAME})
    win::ChangeWindowMessageFilterEx(hwnd_, message, win::MSGFLT_DISALLOW, nullptr);
  if (core_ != nullptr) {
    core_->AttachMainWindow(hwnd_);
    core_->SetupGameLauncher(nullptr);  // no tiles yet
    games_ = std::make_unique<GameMessages>(*core_, hwnd_);
    win::SetTimer(hwnd_, kCoreTickTimer, kCoreTickMs);
    Log("start page: tab " + std::to_string(core_->StartTab()) + " " + core_->StartPageUrl() +
        " game " + std::to_string(core_->StartGameId()));
  }
  return true;
}

int StartupWindow::RunMessageLoop() {
  win::MSG msg;
  int got = 0;
  while ((got = win::GetMessageW(&msg, nullptr, 0, 0)) > 0) {
    // A WM_CLOSE posted to the thread has no window to go to, so it is caught here rather than
    // dispatched.
    if (msg.hwnd == nullptr && msg.message == win::WM_CLOSE) {
      ExitApplication();
      continue;
    }
    win::TranslateMessage(&msg);
    win::DispatchMessageW(&msg);
  }
  // GetMessageW returns 0 on WM_QUIT, whose wParam is the exit code; an error (-1) ends the loop
  // with 0.
  return got == 0 ? static_cast<int>(msg.wParam) : 0;
}

StartupWindow::Forwarded StartupWindow::HandleCommandLine(const std::wstring& command_line) {
  Forwarded forwarded{command_line, false};
  const std::string url = foundation::WideToUtf8(command_line);
  Log("command line from a second instance: " + url);
  // The log line comes after dispatch, so mode, type and id show the options as they stand once
  // the router has run.
  forwarded.dispatched = options_->router->Dispatch(url);
  Log(std::string(forwarded.dispatched ? "URL command dispatched" : "no URL command") +
      ": mode=" + std::to_string(options_->mode) + " type=" + std::to_string(options_->type) +
      " id=" + std::to_string(options_->id));
  return forwarded;
}

win::LRESULT StartupWindow::HandleMessage(win::HWND hwnd, win::UINT message, win::WPARAM wparam,
                                         win::LPARAM lparam) {
  switch (message) {
    case win::WM_SHOWWINDOW:
      return 0;
    case win::WM_COPYDATA:
      // lparam points to the sender's COPYDATASTRUCT, which is valid only during this call; the
      // Forwarded result is discarded.
      HandleCommandLine(games::CopyDataToWString(*reinterpret_cast<const win::COPYDATASTRUCT*>(lparam)));
      return 0;
    case win::WM_TIMER:
      // Polls stop once exiting_ is set, so no poll reaches a core that is shutting down.
      if (wparam == kCoreTickTimer && core_ != nullptr && !exiting_) core_->PollDownloads();
      return 0;
    case win::WM_CLOSE:
    case foundation::WM_EXIT:
    case foundation::WM_MENU_EXIT:
      ExitApplication();
      return 0;
    case win::WM_DESTROY:
      // Cleared so that ExitApplication and the destructor see no window left.
      hwnd_ = nullptr;
      win::PostQuitMessage(0);
      return 0;
    default: {
      win::LRESULT result = 0;
      // While exiting, game messages are not handled and fall through to the default procedure.
      if (games_ && !exiting_ && games_->Handle(message, wparam, lparam, result)) return result;
      return win::DefWindowProcW(hwnd, message, wparam, lparam);
    }
  }
}

void StartupWindow::ExitApplication() {
  // Runs at most once: a second close message, or one arriving after WM_DESTROY, returns here.
  if (exiting_ || hwnd_ == nullptr) return;
  exiting_ = true;
  Log("exit");
  win::ShowWindow(hwnd_, win::SW_HIDE);
  foundation::SharedLoginInfo::Instance().Clear();
  // A run-or-install worker still in its request would outlive the registry and libcurl.
  if (games_) games_->WaitForWorkers();
  // The core releases the game management before the downloaders go.
  if (core_ != nullptr) core_->Shutdown();
  else games::DownloaderRegistry::Shutdown();
  // The login segment is released only after the core or the downloader registry has shut down.
  foundation::SharedLoginInfo::Instance().ReleaseSegment();
  // Destroying the window sends WM_DESTROY, which posts the quit message with 0.
  win::DestroyWindow(hwnd_);
}

}  // namespace parvolo
