/*
 * Takes PNG pictures of on-screen windows by running the import program on a window's X id from a
 * helper thread, while the calling thread keeps serving window messages so the window can paint.
 * Start must run first to read the output folder and bring up the display host. CaptureNextModal
 * photographs the next modal window from a one-shot hook and then posts WM_CLOSE to it.
 * CaptureWindow blocks its caller in a message loop until a private thread message says the
 * picture is done. Every result passes through Report, which prints it and counts failures for
 * Failures.
 */
#include "tools/screens/screen_capture.h"

#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "platform/ui/attribute_text.h"
#include "platform/ui/native_host.h"
#include "platform/ui/paint_manager.h"
#include "platform/ui/window_base.h"
#include "platform/win/message_queue.h"

extern char** environ;

namespace screens {
namespace {

constexpr win::UINT kCaptured = win::WM_APP + 0x7F0;
int failures = 0;

// `import -window <id> <png>` after the window has had time to map and paint.
bool Photograph(unsigned long xid, const std::filesystem::path& png) {
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  const std::string id = std::to_string(xid);
  const std::string file = png.string();
  const char* argv[] = {"import", "-window", id.c_str(), file.c_str(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, "import", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  // Success needs a normal exit with status 0 and the file to exist afterwards.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 && std::filesystem::exists(png);
}

void Report(bool ok, const std::filesystem::path& png) {
  std::printf("%s %s\n", ok ? "wrote" : "FAILED", png.c_str());
  std::fflush(stdout);
  if (!ok) ++failures;
}

}  // namespace

bool Start(int argc, char** argv, std::filesystem::path* output) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
    return false;
  }
  *output = std::filesystem::absolute(argv[1]);
  std::filesystem::create_directories(*output);
#ifdef PARVOLO_SKIN_DIR
  ui::PaintManager::SetResourcePath(ui::FromUtf8(PARVOLO_SKIN_DIR "/skin"));
#endif
  if (!ui::StartNativeHost()) {
    std::fprintf(stderr, "%s: no display (run it under xvfb-run)\n", argv[0]);
    return false;
  }
  return true;
}

void CaptureNextModal(const std::filesystem::path& png) {
  ui::SetModalHook([png](ui::WindowBase& window) {
    // The hook clears itself before anything else, so each call photographs only one modal window.
    ui::SetModalHook(nullptr);
    const win::HWND hwnd = window.GetHWND();
    const unsigned long xid = ui::NativeWindowXid(hwnd);
    std::thread([xid, hwnd, png] {
      const bool ok = xid != 0 && Photograph(xid, png);
      Report(ok, png);
      // WM_CLOSE is posted whether or not the picture succeeded, so the modal window is always
      // closed.
      win::PostMessageW(hwnd, win::WM_CLOSE, 0, 0);
    }).detach();
  });
}

bool CaptureWindow(win::HWND window, const std::filesystem::path& png) {
  const unsigned long xid = ui::NativeWindowXid(window);
  if (xid == 0) {
    Report(false, png);
    return false;
  }
  std::atomic<bool> ok{false};
  const win::DWORD thread = win::GetCurrentThreadId();
  std::thread photographer([&] {
    ok = Photograph(xid, png);
    // The message carries no hwnd, which is how the loop below tells it apart from window
    // messages.
    win::PostThreadMessageW(thread, kCaptured, 0, 0);
  });
  win::MSG msg;
  while (win::GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (msg.hwnd == nullptr && msg.message == kCaptured) break;
    win::DispatchMessageW(&msg);
  }
  // The thread captures ok and the locals by reference, so it is joined before they go out of
  // scope.
  photographer.join();
  Report(ok, png);
  return ok;
}

int Failures() { return failures; }

}  // namespace screens
