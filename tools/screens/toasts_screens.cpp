// The installed-game toast at rest, the game-tools panel risen in its window, the clean-up
// notice, the download tip and a window with its drop shadow, as they appear on screen.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "games/game_registry.h"
#include "platform/ui/window_impl_base.h"
#include "platform/win/message_queue.h"
#include "platform/win/window_manager.h"
#include "tools/screens/screen_capture.h"
#include "ui/download_tip.h"
#include "ui/shadow_wnd.h"
#include "ui/sliding_notice.h"
#include "ui/sliding_panel.h"
#include "ui/sliding_toast.h"

extern char** environ;

namespace {

// A private thread message; it differs from the capture module's own, so the two loops never take
// each other's messages.
constexpr win::UINT kTick = win::WM_APP + 0x7E0;

// Serves the thread's messages until `done` holds (or ten seconds pass).
bool ServeUntil(const std::function<bool()>& done) {
  // GetMessageW blocks until something arrives, so a ticker posts kTick every 20 ms to wake the
  // loop and let it recheck done and the deadline.
  const win::DWORD thread = win::GetCurrentThreadId();
  std::atomic<bool> stop{false};
  std::thread ticker([&] {
    while (!stop) {
      win::PostThreadMessageW(thread, kTick, 0, 0);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  win::MSG msg;
  // The loop also ends when GetMessageW returns 0 or less.
  while (!done() && std::chrono::steady_clock::now() < end && win::GetMessageW(&msg, nullptr, 0, 0) > 0) {
    // Ticks are swallowed; every other message is dispatched.
    if (msg.hwnd != nullptr || msg.message != kTick) win::DispatchMessageW(&msg);
  }
  stop = true;
  ticker.join();
  // done is checked once more, so a timeout returns false.
  return done();
}

// Runs a program to its end; true when it exited with 0.
bool Run(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  // The pointers stay valid because args outlives the spawned call; posix_spawnp finds argv[0] on
  // the PATH.
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A compositing manager for the display, so that per-pixel alpha shows on screen; 0 when
// there is none.
pid_t StartCompositor() {
  // A writable array, because posix_spawnp takes char* arguments.
  char program[] = "xcompmgr";
  char* argv[] = {program, nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, program, nullptr, nullptr, argv, environ) != 0) return 0;
  // The half-second wait gives the compositor time to take the display before any window is shown.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  return pid;
}

// A part of the screen as X shows it (composited), serving the thread's messages meanwhile.
void CaptureScreenArea(const ui::Rect& area, const std::filesystem::path& png) {
  std::atomic<bool> done{false};
  bool ok = false;
  std::thread photographer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    // The crop geometry reads WxH+X+Y; a 520 x 340 area at (250,250) gives 520x340+250+250.
    const std::string crop = std::to_string(area.Width()) + "x" + std::to_string(area.Height()) + "+" +
                             std::to_string(area.left) + "+" + std::to_string(area.top);
    // The root window is captured rather than one window, so the picture holds the separate shadow
    // window composited under the front one.
    ok = Run({"import", "-window", "root", "-crop", crop, png.string()});
    done = true;
  });
  // The main thread keeps serving messages while import runs, so the windows go on painting.
  ServeUntil([&] { return done.load(); });
  photographer.join();
  // The result is only printed; it does not add to Failures.
  std::printf("%s %s\n", ok ? "wrote" : "FAILED", png.c_str());
  std::fflush(stdout);
}

// A stand-in for the main window and for a window with a drop shadow.
class PlainWindow : public ui::WindowImplBase {
 public:
  // class_name is kept as a bare pointer, so it must outlive the window; the callers pass
  // literals.
  PlainWindow(const wchar_t* class_name, std::wstring skin) : class_name_(class_name), skin_(std::move(skin)) {}

 protected:
  const wchar_t* GetWindowClassName() const override { return class_name_; }
  // With an empty skin folder, the callers pass inline XML markup as the skin.
  std::wstring GetSkinFolder() const override { return L""; }
  std::wstring GetSkinFile() const override { return skin_; }

 private:
  const wchar_t* class_name_;
  std::wstring skin_;
};

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path out;
  if (!screens::Start(argc, argv, &out)) return 2;
  {
    // The lock is held only while game 20001 is stored and is released at the end of the block,
    // before any window opens.
    auto lock = games::GameRegistry::Instance().Lock();
    games::GameInfo game;
    game.id = 20001;
    game.gameName = L"星海远航";
    games::GameRegistry::Instance().games()[20001] = game;
  }

  const win::HWND toast = client_ui::OpenInstalledToast(20001);
  if (toast != nullptr) {
    auto* window = dynamic_cast<client_ui::SlidingBottomShow*>(ui::WindowBase::FromHandle(toast));
    // Waiting for kSlideOpen means the picture shows the toast at rest, not partway through its
    // slide; ServeUntil's ten-second limit keeps a stuck slide from blocking.
    ServeUntil([&] { return window->Slide().state == client_ui::kSlideOpen; });
    screens::CaptureWindow(toast, out / "installed-toast.png");
    win::DestroyWindow(toast);
  }

  PlainWindow main(L"ScreensMainStandIn",
                   L"<Window size=\"800,560\"><Container bkcolor=\"#FF1E2433\">"
                   L"<Label float=\"true\" pos=\"24,20,400,60\" text=\"帕沃洛游戏盒子\" textcolor=\"#FFFFFFFF\"/>"
                   L"</Container></Window>");
  main.Create(nullptr, L"帕沃洛游戏盒子", ui::WS_POPUP | ui::WS_VISIBLE, 0, 80, 60, 0, 0);
  const win::HWND panel = client_ui::OpenGameToolsPanel(main.GetHWND());
  if (panel != nullptr) {
    auto* window = dynamic_cast<client_ui::SlidingShow*>(ui::WindowBase::FromHandle(panel));
    ServeUntil([&] { return window->Slide().state == client_ui::kSlideOpen; });
    screens::CaptureWindow(panel, out / "game-tools-panel.png");
    win::DestroyWindow(panel);
  }

  auto* notice = new client_ui::RichTextWnd;
  if (client_ui::Slidingwndbase::CreateAndShow(main.GetHWND(), notice)) {
    const win::HWND hwnd = notice->GetHWND();
    ServeUntil([&] { return notice->Slide().state == client_ui::kSlideOpen; });
    screens::CaptureWindow(hwnd, out / "clean-up-notice.png");
    win::DestroyWindow(hwnd);
  }

  const win::HWND tip = client_ui::OpenDownloadTip(main.GetHWND());
  if (tip != nullptr) {
    // The tip is photographed at once, with no wait for a slide.
    screens::CaptureWindow(tip, out / "download-tip.png");
    win::DestroyWindow(tip);
  }
  win::DestroyWindow(main.GetHWND());

  // A window over its shadow: the shadow shows in the 30-pixel band around the panel, over a
  // light desk, composited as a desktop with a compositor shows it.
  const pid_t compositor = StartCompositor();
  PlainWindow desk(L"ScreensDesk", L"<Window size=\"520,340\"><Container bkcolor=\"#FFE4E9F0\"/></Window>");
  // The desk covers (250,250) to (770,590), and the 420 x 240 front at (300,300) sits inside it,
  // so the shadow band around the front falls on the desk.
  desk.Create(nullptr, L"", ui::WS_POPUP | ui::WS_VISIBLE, 0, 250, 250, 0, 0);
  auto* shadow = new client_ui::CShadowWnd;
  shadow->image = L"file='bk_shadow.png' corner='12,12,12,12'";
  const win::HWND shadowHwnd = shadow->Create(nullptr, L"", ui::WS_POPUP | ui::WS_VISIBLE,
                                              client_ui::WS_EX_LAYERED | ui::WS_EX_TOOLWINDOW);
  PlainWindow front(L"ScreensShadowed",
                    L"<Window size=\"420,240\" roundcorner=\"8,8\"><Container>"
                    L"<Control float=\"true\" pos=\"30,30,391,211\" bkcolor=\"#FFFFFFFF\" borderround=\"8,8\"/>"
                    L"<Label float=\"true\" pos=\"50,40,360,70\" text=\"带阴影的窗口\" textcolor=\"#FF222222\"/>"
                    L"</Container></Window>");
  front.Create(nullptr, L"", ui::WS_POPUP | ui::WS_VISIBLE, 0, 300, 300, 0, 0);
  // The shadow is placed from the front window's rectangle, so the front must be created first.
  shadow->MoveWindow(front.GetWindowRect());
  // The capture waits until the shadow has made its picture.
  ServeUntil([&] { return shadow->HasPicture(); });
  CaptureScreenArea(desk.GetWindowRect(), out / "shadowed-window.png");
  // The windows are destroyed front to back.
  win::DestroyWindow(front.GetHWND());
  win::DestroyWindow(shadowHwnd);
  win::DestroyWindow(desk.GetHWND());
  // When xcompmgr could not start, compositor is 0 and there is nothing to stop.
  if (compositor != 0) {
    kill(compositor, SIGTERM);
    waitpid(compositor, nullptr, 0);
  }
  return screens::Failures();
}
