// The message box as a real window: a person clicks its buttons (or presses keys) under Xvfb
// and the box answers what was pressed.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <ostream>
#include <thread>

#include "platform/ui/control.h"
#include "platform/win/message_queue.h"
#include "platform/win/message_timers.h"
#include "platform/win/window_manager.h"
#include "tests/support/gui_session.h"
#include "tests/support/wait_until.h"
#include "foundation/common_msgbox.h"

namespace client_ui {
namespace {

using test_support::XWindowId;

// Client centres of the box's buttons, read on the UI thread when the box opens.
struct Buttons {
  std::mutex mutex;
  ui::Point ok, cancel, close;
  bool cancel_shown = false;
};

ui::Point Centre(const ui::Control* c) {
  if (c == nullptr) return {};
  const ui::Rect& r = c->GetPos();
  return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

void RememberButtons(Buttons& buttons) {
  ui::SetModalHook([&buttons](ui::WindowBase& window) {
    auto& pm = dynamic_cast<ui::WindowImplBase&>(window).GetPaintManager();
    pm.UpdateLayout();
    std::lock_guard lock(buttons.mutex);
    buttons.ok = Centre(pm.FindControl(L"okButton"));
    buttons.cancel = Centre(pm.FindControl(L"cancleButton"));
    buttons.close = Centre(pm.FindControl(L"closeButton"));
    const ui::Control* cancel = pm.FindControl(L"cancleButton");
    buttons.cancel_shown = cancel != nullptr && cancel->IsVisible();
  });
}

// Building the first box of a program (GTK's theme, fonts, icons) takes many seconds on a
// loaded machine under the sanitizers: a person waits for it to be made, then for it on screen.
constexpr std::chrono::seconds kOnScreenWithin{60};

// Waits until the box exists among our windows.
bool WaitBoxMade() {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (win::FindWindowW(L"CommonMsgBox", nullptr) == nullptr) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

// Closes every box left until `answered` is set: a box nobody could press (made late, never
// shown) ends its run, so that a failure fails the test instead of hanging it. An owned box is
// no top-level window for FindWindowW: its handle is given as `known`.
void CloseBoxesLeftUntil(const std::atomic<bool>& answered, const std::atomic<win::HWND>* known = nullptr) {
  while (!answered) {
    const win::HWND left = known != nullptr ? known->load() : win::FindWindowW(L"CommonMsgBox", nullptr);
    if (left != nullptr) win::PostMessageW(left, win::WM_CLOSE, 0, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
}

enum class Press { kOk, kCancel, kCloseButton, kEscape, kReturn, kReturnOnNothing };

struct Case {
  const char* name;
  std::function<int()> show;
  Press press;
  int expected;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class MessageBoxOnScreen : public testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(test_support::StartGuiSession());
    ui::PaintManager::SetResourcePath(ui::FromUtf8(PARVOLO_SKIN_DIR "/skin"));
  }
  void TearDown() override { ui::SetModalHook(nullptr); }
};

TEST_P(MessageBoxOnScreen, IsClickedByAPersonAndAnswersWhatWasPressed) {
  const Case& c = GetParam();
  Buttons buttons;
  RememberButtons(buttons);
  std::atomic<bool> acted = false, answered = false;
  std::thread person([&] {
    if (!WaitBoxMade()) return;
    const auto box = test_support::FindWindowByClass(L"CommonMsgBox", kOnScreenWithin);
    if (!box) return;
    // A press that comes before the box takes input is lost; a person presses again.
    for (int attempt = 0; attempt < 5; ++attempt) {
      ui::Point at;
      {
        std::lock_guard lock(buttons.mutex);
        at = c.press == Press::kOk ? buttons.ok : c.press == Press::kCancel ? buttons.cancel : buttons.close;
      }
      const bool sent = c.press == Press::kEscape   ? test_support::PressKeys(*box, "Escape")
                        : c.press == Press::kReturn ? test_support::PressKeys(*box, "Return")
                                                    : test_support::ClickAt(*box, at.x, at.y);
      if (sent && test_support::WaitWindowGone(L"CommonMsgBox", std::chrono::milliseconds(3000))) {
        acted = true;
        break;
      }
    }
  });
  std::thread guard([&] {
    person.join();
    // A box that went from the screen but still runs is closed too, after a grace.
    const auto grace = std::chrono::steady_clock::now() + std::chrono::seconds(acted ? 30 : 0);
    while (!answered && std::chrono::steady_clock::now() < grace) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    CloseBoxesLeftUntil(answered);
  });
  const int answer = c.show();
  answered = true;
  guard.join();
  EXPECT_TRUE(acted);
  EXPECT_EQ(answer, c.expected);
  EXPECT_TRUE(test_support::WaitWindowGone(L"CommonMsgBox"));
}

INSTANTIATE_TEST_SUITE_P(
    EachWay, MessageBoxOnScreen,
    testing::Values(
        Case{"ChoiceOk", [] { return ShowChoiceBox(L"是否下载并安装星海远航？", L"确定", L"取消", nullptr); },
             Press::kOk, kMessageBoxOk},
        Case{"ChoiceCancel", [] { return ShowChoiceBox(L"是否下载并安装星海远航？", L"确定", L"取消", nullptr); },
             Press::kCancel, kMessageBoxCancel},
        Case{"InfoOk", [] { return ShowInfoBox(L"操作成功", nullptr); }, Press::kOk, kMessageBoxOk},
        Case{"ErrorCloseButton", [] { return ShowErrorBox(L"网络错误|请稍后再试", nullptr); },
             Press::kCloseButton, kMessageBoxClosed},
        Case{"ConfirmEscape", [] { return ShowConfirmBox(L"确定要退出吗？", nullptr); }, Press::kEscape,
             kMessageBoxClosed},
        // Enter answers with the box's first button.
        Case{"ChoiceReturn", [] { return ShowChoiceBox(L"找不到安装包，是否重新下载?", L"是", L"否", nullptr); },
             Press::kReturn, kMessageBoxOk},
        Case{"ErrorReturn", [] { return ShowErrorBox(L"网络错误", nullptr); }, Press::kReturn, kMessageBoxOk}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// A window of the program's main loop that asks its question when another thread sends it
// a message, as the running program does for a forwarded command line.
constexpr win::UINT kAsk = win::WM_APP + 0x21;

win::LRESULT AskingWindowProc(win::HWND hwnd, win::UINT message, win::WPARAM wparam, win::LPARAM lparam) {
  if (message == kAsk) return ShowChoiceBox(L"是否下载并安装该游戏？", L"下载", L"取消", nullptr);
  return win::DefWindowProcW(hwnd, message, wparam, lparam);
}

TEST(MessageBoxFromARunningLoop, IsPaintedWhenItAppearsAndCarriesTheProgramIcon) {
  ASSERT_TRUE(test_support::StartGuiSession());
  ui::PaintManager::SetResourcePath(ui::FromUtf8(PARVOLO_SKIN_DIR "/skin"));
  win::WNDCLASSW asking_class;
  asking_class.lpfnWndProc = &AskingWindowProc;
  asking_class.lpszClassName = L"AskingMainLoopWindow";
  win::RegisterClassW(asking_class);
  const win::HWND asking = win::CreateWindowExW(0, L"AskingMainLoopWindow", L"", 0);
  ASSERT_NE(asking, nullptr);
  const win::DWORD ui_thread = win::GetCurrentThreadId();

  const auto shot = std::filesystem::path(testing::TempDir()) / "msgbox-from-loop.png";
  int text_pixels = -1, button_pixels = -1, answer = -1;
  std::string icon_property;
  std::atomic<bool> answered = false;
  std::thread person([&] {
    std::thread asker([&] {
      answer = static_cast<int>(win::SendMessageW(asking, kAsk, 0, 0));
      answered = true;
    });
    if (const auto box = WaitBoxMade() ? test_support::FindWindowByClass(L"CommonMsgBox", kOnScreenWithin)
                                       : std::nullopt) {
      // Photographed as soon as X shows it, again until it has painted.
      text_pixels = test_support::PaintedPixels(*box, shot, 88, 60, 270, 48, 0xFFFFFFFF, std::chrono::seconds(10));
      button_pixels = test_support::CountPixelsUnlike(shot, 176, 160, 152, 30, 0xFFF4F6FA);
      // The window carries the program icon for the window manager.
      test_support::RunX({"xprop", "-id", std::to_string(*box), "_NET_WM_ICON"}, &icon_property);
      for (int attempt = 0; attempt < 5; ++attempt) {
        if (test_support::ClickAt(*box, 293, 175) &&
            test_support::WaitWindowGone(L"CommonMsgBox", std::chrono::milliseconds(3000))) {
          break;
        }
      }
    }
    CloseBoxesLeftUntil(answered);
    asker.join();
    win::PostThreadMessageW(ui_thread, win::WM_QUIT, 0, 0);
  });
  win::MSG msg;
  while (win::GetMessageW(&msg, nullptr, 0, 0) > 0) win::DispatchMessageW(&msg);
  person.join();
  win::DestroyWindow(asking);
  EXPECT_GE(text_pixels, 40) << shot;
  EXPECT_GE(button_pixels, 400) << shot;
  EXPECT_EQ(answer, kMessageBoxCancel);
  EXPECT_NE(icon_property.find("Icon (64 x 64)"), std::string::npos) << icon_property;
}

// A window that owns the box and covers the place where the box opens.
class OwnerWindow : public ui::WindowImplBase {
 protected:
  const wchar_t* GetWindowClassName() const override { return L"BoxOwnerWindow"; }
  std::wstring GetSkinFolder() const override { return L""; }
  std::wstring GetSkinFile() const override {
    return L"<Window size=\"800,600\"><VerticalLayout bkcolor=\"#FF2B6CB0\"/></Window>";
  }
};

std::atomic<bool> ownerBroughtForward = false;
void BringOwnerForward(win::HWND hwnd, win::UINT, win::UINT_PTR id, win::DWORD) {
  win::KillTimer(hwnd, id);
  win::SetForegroundWindow(hwnd);
  ownerBroughtForward = true;
}

// The owner brought to the foreground while its box runs (the main window's delayed first
// show does this from a timer) stays under the box: a person can still press it.
TEST(MessageBoxOverItsOwner, StaysAboveWhenTheOwnerIsBroughtForward) {
  ASSERT_TRUE(test_support::StartGuiSession());
  ui::PaintManager::SetResourcePath(ui::FromUtf8(PARVOLO_SKIN_DIR "/skin"));
  OwnerWindow owner;
  ASSERT_NE(owner.Create(nullptr, L"", ui::WS_POPUP, 0), nullptr);
  owner.CenterWindow();
  owner.ShowWindow(true, true);
  ownerBroughtForward = false;
  win::SetTimer(owner.GetHWND(), 1, 1500, &BringOwnerForward);

  std::atomic<win::HWND> boxWindow = nullptr;
  ui::SetModalHook([&boxWindow](ui::WindowBase& window) { boxWindow = window.GetHWND(); });
  const auto shot = std::filesystem::path(testing::TempDir()) / "msgbox-over-its-owner.png";
  std::atomic<bool> acted = false, answered = false;
  std::thread person([&] {
    // Looked for on screen (an owned box is no top-level window for FindWindowW).
    const auto box = test_support::FindWindowByClass(L"CommonMsgBox", kOnScreenWithin);
    if (box && test_support::WaitUntil([] { return ownerBroughtForward.load(); }, std::chrono::seconds(30))) {
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      test_support::ScreenshotScreen(shot);
      for (int attempt = 0; attempt < 3 && !acted; ++attempt) {
        acted = test_support::ClickAt(*box, 293, 175) &&
                test_support::WaitWindowGone(L"CommonMsgBox", std::chrono::milliseconds(3000));
      }
    }
    CloseBoxesLeftUntil(answered, &boxWindow);
  });
  const int answer = ShowChoiceBox(L"是否下载并安装该游戏？", L"下载", L"取消", owner.GetHWND());
  answered = true;
  person.join();
  ui::SetModalHook(nullptr);
  win::DestroyWindow(owner.GetHWND());
  EXPECT_TRUE(ownerBroughtForward);
  EXPECT_TRUE(acted) << shot;
  EXPECT_EQ(answer, kMessageBoxCancel);
}

}  // namespace
}  // namespace client_ui
