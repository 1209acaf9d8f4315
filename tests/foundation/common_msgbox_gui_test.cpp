// The message box as a real window: a person clicks its buttons (or presses keys) under Xvfb
// and the box answers what was pressed.
#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <ostream>
#include <thread>

#include "platform/ui/control.h"
#include "platform/win/message_queue.h"
#include "tests/support/gui_session.h"
#include "foundation/common_msgbox.h"

namespace client_ui {
namespace {

using test_support::XWindowId;

// Client centres of the box's buttons, read on the UI thread when the box opens.
struct Buttons {
  std::mutex mutex;
  ui::Point ok, cancel, close;
  bool cancel_shown = false;
  win::HWND box = nullptr;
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
    buttons.box = window.GetHWND();
  });
}

enum class Press { kOk, kCancel, kCloseButton, kEscape, kReturnOnNothing };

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
  bool acted = false;
  std::thread person([&] {
    const auto box = test_support::FindWindowByClass(L"CommonMsgBox");
    if (!box) return;
    // A press that comes before the box takes input is lost; a person presses again.
    for (int attempt = 0; attempt < 5; ++attempt) {
      ui::Point at;
      {
        std::lock_guard lock(buttons.mutex);
        at = c.press == Press::kOk ? buttons.ok : c.press == Press::kCancel ? buttons.cancel : buttons.close;
      }
      const bool sent = c.press == Press::kEscape ? test_support::PressKeys(*box, "Escape")
                                                  : test_support::ClickAt(*box, at.x, at.y);
      if (sent && test_support::WaitWindowGone(L"CommonMsgBox", std::chrono::milliseconds(3000))) {
        acted = true;
        break;
      }
    }
  });
  // A box nobody could press is closed, so that a failure does not hang the test.
  std::thread guard([&] {
    person.join();
    if (acted) return;
    std::lock_guard lock(buttons.mutex);
    if (buttons.box != nullptr) win::PostMessageW(buttons.box, win::WM_CLOSE, 0, 0);
  });
  const int answer = c.show();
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
             kMessageBoxClosed}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace client_ui
