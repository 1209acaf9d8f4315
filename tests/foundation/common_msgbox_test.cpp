/*
 * Drives each kind of message box through its modal hook, with no person and no screen. The hook
 * fires once the box is built, records what its controls show and where, and posts the input that
 * should end it. The box's own loop handles that input before the Show function returns. Each case
 * pairs a show call with an action, the result it must return and the look it must have, and the
 * log must hold exactly one line for the box. Further tests read the painted surface for colours,
 * and point the skin folder nowhere to get the not-shown result.
 */
#include "foundation/common_msgbox.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

#include "platform/ui/button.h"
#include "platform/win/message_queue.h"
#include "platform/win/window_manager.h"
#include "foundation/text_conversions.h"
#include "tests/support/log_capture.h"

namespace client_ui {
namespace {

using ui::Rect;

// A private message above WM_USER, so it cannot be mistaken for a system message.
constexpr ui::UINT kDestroyYourself = win::WM_USER + 1;

// A plain visible window that owns the boxes and can be told to go away.
class OwnerWindow : public ui::WindowBase {
 protected:
  const wchar_t* GetWindowClassName() const override { return L"MsgboxTestOwner"; }
  // Destroying from the owner's own handler, reached through a posted message, ends the owner
  // while the box's modal loop is still running, which kOwnerEnds needs.
  ui::LRESULT HandleMessage(ui::UINT message, ui::WPARAM wparam, ui::LPARAM lparam) override {
    if (message == kDestroyYourself) {
      win::DestroyWindow(hwnd_);
      return 0;
    }
    return WindowBase::HandleMessage(message, wparam, lparam);
  }
};

// Each way a box can be ended: its buttons, keys, a close request, or the loss of its owner;
// kReturn follows Return with a click on OK.
enum class Action { kOk, kCancel, kCloseButton, kEscape, kAltF4, kWmClose, kOwnerEnds, kReturn };

// What the box showed while it was up.
struct Seen {
  std::wstring okText;
  // Positions are client coordinates after layout, as read in the hook.
  Rect okPos;
  bool cancelShown = false;
  std::wstring cancelText;
  std::wstring message;
  Rect messagePos;
  bool smallShown = false;
  std::wstring small;
  std::wstring image;
  ui::Color messageColour = 0;
  ui::Color smallColour = 0;
  // In screen coordinates, so the centring over the owner can be checked.
  Rect window;
};

struct Case {
  const char* name;
  // Shows the box over the owner's handle and returns its result.
  std::function<int(win::HWND)> show;
  Action action;
  int expected;
  // Want leaves smallColour unset, since every case expects the same grey for the small line.
  Seen want;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Buttons are 70 by 30 at the right of the box; when cancel is shown, OK moves 82 pixels left, to
// x 176.
const Rect kOneButton{258, 160, 328, 190};
const Rect kOkBesideCancel{176, 160, 246, 190};
// A main line alone is 48 high from y 60; above a small line it is 15 high from y 72, leaving room
// below it.
const Rect kMessageAlone{88, 60, 358, 108};
const Rect kMessageOverSmall{88, 72, 358, 87};

class CommonMsgbox : public testing::TestWithParam<Case> {
 protected:
  // Set before any box is built, since each box loads its skin from this folder.
  void SetUp() override {
    ui::PaintManager::SetResourcePath(ui::FromUtf8(PARVOLO_SKIN_DIR "/skin"));
    // The owner covers (100,50)-(1000,650); a 360 by 210 box centred over it lands at
    // (370,245)-(730,455).
    ASSERT_NE(owner_.Create(nullptr, L"owner", ui::WS_POPUP | ui::WS_VISIBLE, 0, 100, 50, 900, 600),
              nullptr);
  }
  // The hooks capture test locals by reference; clearing it keeps a later box from calling into a
  // finished test.
  void TearDown() override { ui::SetModalHook(nullptr); }

  // Integer midpoint of the control's rectangle: kOneButton (258,160)-(328,190) gives (293,175).
  static ui::Point Centre(ui::Control* c) {
    const Rect& r = c->GetPos();
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  // Posted, not sent, so nothing runs inside the hook: the box's loop handles move, press and
  // release in that order after the hook returns. The press carries 1, the left-button flag.
  static void PostClick(win::HWND hwnd, ui::Control* c) {
    const ui::Point p = Centre(c);
    win::PostMessageW(hwnd, ui::WM_MOUSEMOVE, 0, ui::MakePointParam(p.x, p.y));
    win::PostMessageW(hwnd, ui::WM_LBUTTONDOWN, 1, ui::MakePointParam(p.x, p.y));
    win::PostMessageW(hwnd, ui::WM_LBUTTONUP, 0, ui::MakePointParam(p.x, p.y));
  }

  OwnerWindow owner_;
};

TEST_P(CommonMsgbox, ShowsItsKindAndAnswersTheWayItClosed) {
  const Case& c = GetParam();
  Seen seen;
  int shown = 0;
  // Runs once the box is built and before its loop takes input; counting the calls lets the test
  // require exactly one box.
  ui::SetModalHook([&](ui::WindowBase& window) {
    ++shown;
    auto& box = dynamic_cast<ui::WindowImplBase&>(window);
    ui::PaintManager& pm = box.GetPaintManager();
    // Lays the controls out now, so GetPos gives their laid-out rectangles before anything is
    // painted.
    pm.UpdateLayout();
    auto* ok = pm.FindControlAs<ui::Button>(L"okButton");
    auto* cancel = pm.FindControlAs<ui::Button>(L"cancleButton");
    auto* message = pm.FindControlAs<ui::Label>(L"messageLabel");
    auto* small = pm.FindControlAs<ui::Label>(L"smallmessageLabel");
    ASSERT_TRUE(ok && cancel && message && small);
    seen.okText = ok->GetText();
    seen.okPos = ok->GetPos();
    seen.cancelShown = cancel->IsVisible();
    seen.cancelText = cancel->GetText();
    seen.message = message->GetText();
    seen.messagePos = message->GetPos();
    seen.smallShown = small->IsVisible();
    seen.small = small->GetText();
    seen.image = pm.FindControl(L"imageLabel")->GetBkImage();
    seen.messageColour = message->GetTextColor();
    seen.smallColour = small->GetTextColor();
    seen.window = window.GetWindowRect();
    const win::HWND hwnd = window.GetHWND();
    // Only the input is posted here; the answer comes when the box's loop handles it.
    switch (c.action) {
      case Action::kOk:
        PostClick(hwnd, ok);
        break;
      case Action::kCancel:
        PostClick(hwnd, cancel);
        break;
      case Action::kCloseButton:
        PostClick(hwnd, pm.FindControl(L"closeButton"));
        break;
      case Action::kEscape:
        win::PostMessageW(hwnd, ui::WM_KEYDOWN, ui::VK_ESCAPE, 0);
        break;
      case Action::kReturn:
        // Return alone does nothing; the click after it answers.
        win::PostMessageW(hwnd, ui::WM_KEYDOWN, ui::VK_RETURN, 0);
        PostClick(hwnd, ok);
        break;
      case Action::kAltF4:
        // Alt+F4 arrives as a system key press, not as WM_CLOSE.
        win::PostMessageW(hwnd, ui::WM_SYSKEYDOWN, ui::VK_F4, 0);
        break;
      case Action::kWmClose:
        win::PostMessageW(hwnd, win::WM_CLOSE, 0, 0);
        break;
      case Action::kOwnerEnds:
        // Posted to the owner, so the owner goes away while the box still runs.
        win::PostMessageW(owner_.GetHWND(), kDestroyYourself, 0, 0);
        break;
    }
  });
  // Captured from here on, so only lines written while this box runs are counted.
  test_support::LogCapture log;
  EXPECT_EQ(c.show(owner_.GetHWND()), c.expected);
  // One hook call means the show call opened exactly one box.
  ASSERT_EQ(shown, 1);
  // The expected log line names only the main line and the chosen caption: ErrorSplitOk must log
  // message box "当前客户端被迫下线": answered 关闭, and any result other than OK or cancel logs the closed
  // wording.
  const Seen& w = c.want;
  // One line with the box's main line and how it was answered.
  const std::string answer = c.expected == kMessageBoxOk       ? "answered " + foundation::WideToUtf8(w.okText)
                             : c.expected == kMessageBoxCancel ? "answered " + foundation::WideToUtf8(w.cancelText)
                                                               : "closed without a button's answer";
  // Exactly one message-box line in all, besides its being the expected one.
  EXPECT_EQ(log.Count("message box \""), 1) << log.Text();
  EXPECT_EQ(log.Count("message box \"" + foundation::WideToUtf8(w.message) + "\": " + answer), 1) << log.Text();
  EXPECT_EQ(seen.okText, w.okText);
  EXPECT_EQ(seen.okPos, w.okPos);
  EXPECT_EQ(seen.cancelShown, w.cancelShown);
  // A hidden cancel button's caption is not part of the expectation; the same holds for a hidden
  // small line's text below.
  if (w.cancelShown) {
    EXPECT_EQ(seen.cancelText, w.cancelText);
  }
  EXPECT_EQ(seen.message, w.message);
  EXPECT_EQ(seen.messagePos, w.messagePos);
  EXPECT_EQ(seen.smallShown, w.smallShown);
  if (w.smallShown) {
    EXPECT_EQ(seen.small, w.small);
  }
  EXPECT_EQ(seen.image, w.image);
  EXPECT_EQ(seen.messageColour, w.messageColour);
  // The small line has this one grey for every kind, including the plain kind and kind 7.
  EXPECT_EQ(seen.smallColour, 0xFF9B999Eu);
  // Centred over the owner (100,50)-(1000,650), at the skin's size.
  EXPECT_EQ(seen.window, (Rect{370, 245, 730, 455}));
  // The box is gone when the function returns.
  EXPECT_EQ(win::FindWindowW(L"CommonMsgBox", nullptr), nullptr);
}

// A main line and a small line joined by '|': the part after the bar goes to the small label.
const wchar_t kOffline[] = L"当前客户端被迫下线|您的账号在其他位置登录";

// A null cancel caption means the cancel button is hidden and a null small line means the small
// label is hidden; both texts then become empty.
Seen Want(std::wstring ok, Rect ok_pos, const wchar_t* cancel, std::wstring message,
          Rect message_pos, const wchar_t* small, std::wstring image, ui::Color colour) {
  Seen s;
  s.okText = std::move(ok);
  s.okPos = ok_pos;
  s.cancelShown = cancel != nullptr;
  s.cancelText = cancel != nullptr ? cancel : L"";
  s.message = std::move(message);
  s.messagePos = message_pos;
  s.smallShown = small != nullptr;
  s.small = small != nullptr ? small : L"";
  s.image = std::move(image);
  s.messageColour = colour;
  return s;
}

// Background images as the image label reports them; an empty string means no picture.
const std::wstring kError = L"file='error.png'";
const std::wstring kCorrect = L"file='correct.png'";
const std::wstring kWarning = L"file='warning.png'";

// Each case is named by its name field, so a failure shows which kind and action broke.
INSTANTIATE_TEST_SUITE_P(
    Kinds, CommonMsgbox,
    testing::Values(
        Case{"ErrorSplitOk", [](win::HWND o) { return ShowErrorBox(kOffline, o); }, Action::kOk,
             kMessageBoxOk,
             Want(L"关闭", kOneButton, nullptr, L"当前客户端被迫下线", kMessageOverSmall,
                  L"您的账号在其他位置登录", kError, 0xFFF04133)},
        Case{"ErrorOneLineEscape", [](win::HWND o) { return ShowErrorBox(L"网络连接失败", o); },
             Action::kEscape, kMessageBoxClosed,
             Want(L"关闭", kOneButton, nullptr, L"网络连接失败", kMessageAlone, nullptr, kError,
                  0xFFF04133)},
        Case{"InfoCloseButton", [](win::HWND o) { return ShowInfoBox(L"游戏安装完成", o); },
             Action::kCloseButton, kMessageBoxClosed,
             Want(L"确定", kOneButton, nullptr, L"游戏安装完成", kMessageAlone, nullptr,
                  kCorrect, 0xFF51A33C)},
        Case{"InfoEndingBarHidesSmallLine", [](win::HWND o) { return ShowInfoBox(L"保存成功|", o); },
             Action::kOk, kMessageBoxOk,
             Want(L"确定", kOneButton, nullptr, L"保存成功", kMessageAlone, nullptr, kCorrect,
                  0xFF51A33C)},
        Case{"ConfirmOk", [](win::HWND o) { return ShowConfirmBox(L"确定删除吗？", o); },
             Action::kOk, kMessageBoxOk,
             Want(L"确定", kOkBesideCancel, L"取消", L"确定删除吗？", kMessageAlone, nullptr,
                  kWarning, 0xFFFF9B19)},
        Case{"ConfirmCancel", [](win::HWND o) { return ShowConfirmBox(kOffline, o); },
             Action::kCancel, kMessageBoxCancel,
             Want(L"确定", kOkBesideCancel, L"取消", L"当前客户端被迫下线", kMessageOverSmall,
                  L"您的账号在其他位置登录", kWarning, 0xFFFF9B19)},
        Case{"ConfirmEscape", [](win::HWND o) { return ShowConfirmBox(L"退出客户端？", o); },
             Action::kEscape, kMessageBoxClosed,
             Want(L"确定", kOkBesideCancel, L"取消", L"退出客户端？", kMessageAlone, nullptr,
                  kWarning, 0xFFFF9B19)},
        Case{"ConfirmReturnThenOk", [](win::HWND o) { return ShowConfirmBox(L"继续？", o); },
             Action::kReturn, kMessageBoxOk,
             Want(L"确定", kOkBesideCancel, L"取消", L"继续？", kMessageAlone, nullptr, kWarning,
                  0xFFFF9B19)},
        Case{"ConfirmAltF4", [](win::HWND o) { return ShowConfirmBox(L"退出客户端？", o); },
             Action::kAltF4, kMessageBoxClosed,
             Want(L"确定", kOkBesideCancel, L"取消", L"退出客户端？", kMessageAlone, nullptr,
                  kWarning, 0xFFFF9B19)},
        Case{"ConfirmOwnerEnds", [](win::HWND o) { return ShowConfirmBox(L"退出客户端？", o); },
             Action::kOwnerEnds, kMessageBoxClosed,
             Want(L"确定", kOkBesideCancel, L"取消", L"退出客户端？", kMessageAlone, nullptr,
                  kWarning, 0xFFFF9B19)},
        Case{"ChoiceCancel",
             [](win::HWND o) { return ShowChoiceBox(L"发现新版本", L"立即更新", L"稍后", o); },
             Action::kCancel, kMessageBoxCancel,
             Want(L"立即更新", kOkBesideCancel, L"稍后", L"发现新版本", kMessageAlone, nullptr,
                  kWarning, 0xFFFF9B19)},
        Case{"ChoiceEmptyCancelHasOneButton",
             [](win::HWND o) { return ShowChoiceBox(L"已开始下载", L"知道了", L"", o); },
             Action::kWmClose, kMessageBoxClosed,
             Want(L"知道了", kOneButton, nullptr, L"已开始下载", kMessageAlone, nullptr, kWarning,
                  0xFFFF9B19)},
        Case{"ConfirmExEmptyCaptionsAsConfirm",
             [](win::HWND o) { return ShowConfirmBoxEx(L"磁盘空间不足|请清理后重试", L"", L"", o); },
             Action::kCancel, kMessageBoxCancel,
             Want(L"确定", kOkBesideCancel, L"取消", L"磁盘空间不足", kMessageOverSmall,
                  L"请清理后重试", kWarning, 0xFFFF9B19)},
        Case{"ConfirmExOwnCaptions",
             [](win::HWND o) { return ShowConfirmBoxEx(L"删除存档？", L"删除", L"保留", o); },
             Action::kOk, kMessageBoxOk,
             Want(L"删除", kOkBesideCancel, L"保留", L"删除存档？", kMessageAlone, nullptr,
                  kWarning, 0xFFFF9B19)},
        Case{"PlainKindHasNoImage",
             [](win::HWND o) {
               // Calls the box object directly with the plain kind; ShowMessage must return 1
               // here, and the answer itself is read from GetResult.
               CCommonMsgbox box;
               EXPECT_EQ(box.ShowMessage(o, kMessageBoxPlain, L"已是最新版本", L"好", L""), 1);
               return box.GetResult();
             },
             Action::kOk, kMessageBoxOk,
             Want(L"好", kOneButton, nullptr, L"已是最新版本", kMessageAlone, nullptr, L"",
                  0xFF222222)},
        Case{"OtherKindKeepsTheSkinLook",
             [](win::HWND o) {
               CCommonMsgbox box;
               // Kind 7 is none of the named kinds: its image stays empty and its text colour
               // reads back as 0.
               box.ShowMessage(o, 7, L"提示|细节", L"好", L"不");
               return box.GetResult();
             },
             Action::kCloseButton, kMessageBoxClosed,
             Want(L"好", kOkBesideCancel, L"不", L"提示", kMessageOverSmall, L"细节", L"", 0)}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// Ink of the main line and the kind's picture, as painted.
TEST(CommonMsgboxPaint, PaintsTheKindPictureAndColouredLines) {
  ui::PaintManager::SetResourcePath(ui::FromUtf8(PARVOLO_SKIN_DIR "/skin"));
  // One entry per kind with a picture; each show returns once the hook closes the box.
  struct Look {
    std::function<int()> show;
    bool has_image;
    unsigned icon_channel_max;  // which of r, g, b dominates the icon (16, 8 or 0 shift)
    ui::Color text;
  };
  const Look looks[] = {
      {[] { return ShowErrorBox(kOffline, nullptr); }, true, 16, 0xF04133},
      {[] { return ShowInfoBox(L"成功", nullptr); }, true, 8, 0x51A33C},
      {[] { return ShowConfirmBox(L"确定吗", nullptr); }, true, 16, 0xFF9B19},
  };
  for (const Look& look : looks) {
    bool checked = false;
    ui::SetModalHook([&](ui::WindowBase& window) {
      auto& box = dynamic_cast<ui::WindowImplBase&>(window);
      // The test destroys this rendered surface itself once it has read it.
      cairo_surface_t* s = box.GetPaintManager().RenderSurface();
      ASSERT_EQ(cairo_image_surface_get_width(s), 360);
      const auto* data = cairo_image_surface_get_data(s);
      const int stride = cairo_image_surface_get_stride(s);
      // Reads one 32-bit pixel: alpha in the top byte, then red, green and blue, as the shifts
      // below assume.
      auto pixel = [&](int x, int y) {
        return *reinterpret_cast<const std::uint32_t*>(data + y * stride + x * 4);
      };
      // The icon's middle (32,64)-(72,104) has its kind's colour.
      const std::uint32_t icon = pixel(45, 78);
      // Error red and the orange confirm colour are red-dominant (shift 16), and info green is
      // green-dominant (shift 8).
      const unsigned channel = (icon >> look.icon_channel_max) & 0xFF;
      EXPECT_GT(channel, 150u);
      // Some pixel of the main line has (nearly) the kind's text colour.
      int matches = 0;
      const ui::Rect line = box.GetPaintManager().FindControl(L"messageLabel")->GetPos();
      for (int y = line.top; y < line.bottom; ++y) {
        for (int x = line.left; x < line.right; ++x) {
          const std::uint32_t p = pixel(x, y);
          int diff = 0;
          // Sum of absolute differences over blue, green and red: a pixel 0xEE4434 against
          // 0xF04133 gives 2+3+1=6, under 40, so it counts.
          for (int shift : {0, 8, 16}) {
            diff += std::abs(static_cast<int>((p >> shift) & 0xFF) -
                             static_cast<int>((look.text >> shift) & 0xFF));
          }
          if (diff < 40) ++matches;
        }
      }
      EXPECT_GT(matches, 10);
      // Outside the round corner is transparent, inside opaque.
      EXPECT_EQ(pixel(0, 0) >> 24, 0u);
      EXPECT_EQ(pixel(180, 120) >> 24, 0xFFu);
      cairo_surface_destroy(s);
      checked = true;
      // Closing without a button is why every look must answer kMessageBoxClosed.
      box.Close();
    });
    EXPECT_EQ(look.show(), kMessageBoxClosed);
    EXPECT_TRUE(checked);
  }
  ui::SetModalHook(nullptr);
}

// A box that cannot be built is told apart from a person's answer: its own result, which no
// caller takes for OK, and a log line that says why.
TEST(CommonMsgboxSkin, MissingSkinAnswersNotShownAndLogsWhy) {
  // No skin exists here, so building the box fails before the hook could fire.
  ui::PaintManager::SetResourcePath(L"/nonexistent-skin-folder");
  bool shown = false;
  ui::SetModalHook([&](ui::WindowBase&) { shown = true; });
  test_support::LogCapture log;
  EXPECT_EQ(ShowConfirmBox(L"确定吗", nullptr), kMessageBoxNotShown);
  EXPECT_FALSE(shown);
  // The line names the main text, the skin file and the loader's reason.
  EXPECT_EQ(log.Count("message box \"确定吗\" not shown, nobody answered it: its skin ComomnMsgbox.xml could not be "
                      "built (skin file not found: ComomnMsgbox.xml)"),
            1)
      << log.Text();
  // No line may claim an answer for a box nobody saw.
  EXPECT_EQ(log.Count(": answered"), 0) << log.Text();
  ui::SetModalHook(nullptr);
}

}  // namespace
}  // namespace client_ui
