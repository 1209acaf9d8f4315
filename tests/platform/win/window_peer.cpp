// A second program for the cross-process window tests: publishes one window of the class
// given as argv[1] (title argv[2]), prints "ready" and serves messages until the window
// is closed.
//   WM_COPYDATA   -> FNV-1a hash of the bytes xor dwData
//   WM_USER + 1   -> wParam + lParam
//   WM_USER + 2   -> sleeps lParam ms (a hung program)
//   WM_USER + 3   -> sends WM_USER + 4 (wParam) to the published "WindowPeerCaller" window
//                    of the calling test and returns its answer + 1
//   WM_USER + 5   -> what it has seen: 1 shown, 2 hidden, 4 activated
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/win/code_page.h"
#include "platform/win/message_queue.h"
#include "platform/win/window_manager.h"

namespace {

using namespace win;

LRESULT seen = 0;

LRESULT PeerProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_COPYDATA: {
      const auto* copy = reinterpret_cast<const COPYDATASTRUCT*>(lparam);
      std::uint64_t hash = 14695981039346656037ull;
      const auto* bytes = static_cast<const unsigned char*>(copy->lpData);
      for (DWORD i = 0; i < copy->cbData; ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
      return static_cast<LRESULT>(hash ^ copy->dwData);
    }
    case WM_USER + 1:
      return static_cast<LRESULT>(wparam) + lparam;
    case WM_USER + 2:
      std::this_thread::sleep_for(std::chrono::milliseconds(lparam));
      return 1;
    case WM_USER + 3: {
      HWND caller = FindWindowW(L"WindowPeerCaller", nullptr);
      return caller ? SendMessageW(caller, WM_USER + 4, wparam, 0) + 1 : -1;
    }
    case WM_USER + 5:
      return seen;
    case WM_SHOWWINDOW:
      seen |= wparam ? 1 : 2;
      return 0;
    case WM_ACTIVATE:
      if (wparam == WA_ACTIVE) seen |= 4;
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(hwnd, message, wparam, lparam);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::wstring class_name = DecodeCodePage(kCodePageUtf8, argv[1]);
  const std::wstring title = DecodeCodePage(kCodePageUtf8, argc > 2 ? argv[2] : "");
  WNDCLASSW wc;
  wc.style = CS_PUBLISHED;
  wc.lpfnWndProc = PeerProc;
  wc.lpszClassName = class_name.c_str();
  if (RegisterClassW(wc) == 0) return 3;
  const HWND hwnd = CreateWindowExW(0, class_name.c_str(), title.c_str(), 0);
  if (hwnd == nullptr) return 4;
  // argv[3], when given: a message the window refuses from other processes.
  if (argc > 3 && !ChangeWindowMessageFilterEx(hwnd, static_cast<UINT>(std::atoi(argv[3])), MSGFLT_DISALLOW, nullptr))
    return 5;
  std::printf("ready\n");
  std::fflush(stdout);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  UnregisterClassW(class_name.c_str());
  return static_cast<int>(msg.wParam);
}
