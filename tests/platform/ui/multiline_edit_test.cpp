// A multi-line text box driven by posted input (no display): Return breaks the line, the text
// never leaves its box, the caret moves between lines and stays in view (the text scrolls with
// it and with the wheel).
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "platform/ui/edit.h"
#include "platform/ui/native_host.h"
#include "platform/ui/window_constants.h"
#include "platform/ui/window_impl_base.h"
#include "platform/win/message_queue.h"
#include "tests/support/red_pixels.h"

namespace ui {
namespace {

// Red text in a box with a blue border, on white; the box's text area is 212 x 72.
const wchar_t kMultiLineSkin[] = LR"(<Window size="300,200">
  <Container bkcolor="#FFFFFFFF">
    <Edit name="text" float="true" pos="20,20,240,100" multiline="true" maxchar="5000"
          textpadding="4,4,4,4" textcolor="#FFFF0000" bordersize="1" bordercolor="#FF0000FF"/>
    <Edit name="line" float="true" pos="20,130,240,160" textcolor="#FFFF0000"/>
  </Container></Window>)";

class TextWindow : public WindowImplBase {
 public:
  std::vector<std::wstring> notifications;
  void Notify(Notification& n) override {
    if (n.sender != nullptr) notifications.push_back(std::wstring(n.type) + L":" + n.sender->GetName());
  }

 protected:
  const wchar_t* GetWindowClassName() const override { return L"MultiLineEditTest"; }
  std::wstring GetSkinFolder() const override { return L""; }
  std::wstring GetSkinFile() const override { return kMultiLineSkin; }
};

class MultiLineEdit : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(window_.Create(nullptr, L"t", WS_POPUP, 0, 0, 0, 0, 0), nullptr);
    window_.GetPaintManager().UpdateLayout();
    box_ = window_.GetPaintManager().FindControlAs<Edit>(L"text");
    ASSERT_NE(box_, nullptr);
    Click(box_);
  }
  void TearDown() override {
    if (surface_ != nullptr) cairo_surface_destroy(surface_);
    window_.Close();
    Pump();
  }
  void Pump() {
    win::MSG msg;
    while (win::PeekMessageW(&msg, nullptr, 0, 0, win::PM_REMOVE)) win::DispatchMessageW(&msg);
  }
  void Click(Control* control) {
    const Rect& r = control->GetPos();
    const LPARAM at = MakePointParam((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    win::PostMessageW(window_.GetHWND(), WM_LBUTTONDOWN, 1, at);
    win::PostMessageW(window_.GetHWND(), WM_LBUTTONUP, 0, at);
    Pump();
  }
  void Key(int key) {
    win::PostMessageW(window_.GetHWND(), WM_KEYDOWN, static_cast<WPARAM>(key), 0);
    Pump();
  }
  // Each character as typed; a "\n" is the Return key (its key-down, then its character).
  void Type(std::wstring_view text) {
    for (const wchar_t ch : text) {
      if (ch == L'\n') win::PostMessageW(window_.GetHWND(), WM_KEYDOWN, VK_RETURN, 0);
      win::PostMessageW(window_.GetHWND(), WM_CHAR, ch == L'\n' ? L'\r' : ch, 0);
    }
    Pump();
  }
  // `notches` turns of the wheel over the box (up > 0).
  void Wheel(int notches) {
    const Rect window = window_.GetWindowRect();
    const Rect& r = box_->GetPos();
    const auto delta = static_cast<unsigned short>(static_cast<short>(notches * WHEEL_DELTA));
    win::PostMessageW(window_.GetHWND(), WM_MOUSEWHEEL, static_cast<WPARAM>(delta) << 16,
                      MakePointParam(window.left + r.left + 10, window.top + r.top + 10));
    Pump();
  }
  void Render() {
    if (surface_ != nullptr) cairo_surface_destroy(surface_);
    surface_ = window_.GetPaintManager().RenderSurface();
  }
  // Pixels of the text's red inside `r` (or outside it).
  int RedPixels(const Rect& r, bool inside = true) const { return test_support::RedPixels(surface_, r, inside); }
  Rect TextArea() const { return box_->GetPos().Deflate(box_->GetTextPadding()); }
  bool CaretInView() const {
    const Rect caret = box_->GetCaretRect();
    const Rect area = TextArea();
    return caret.top >= area.top && caret.bottom <= area.bottom && caret.left >= area.left &&
           caret.right <= area.right;
  }

  TextWindow window_;
  Edit* box_ = nullptr;
  cairo_surface_t* surface_ = nullptr;
};

std::wstring Lines(int count) {
  std::wstring text;
  for (int i = 1; i <= count; ++i) text += (i > 1 ? L"\n" : L"") + (L"第" + std::to_wstring(i) + L"行反馈内容");
  return text;
}

TEST_F(MultiLineEdit, ReturnBreaksTheLineAndSendsNoReturnNotification) {
  ASSERT_TRUE(box_->IsFocused());
  Type(L"第一行\n第二行");
  EXPECT_EQ(box_->GetText(), L"第一行\n第二行");
  Key(vk::kLeft);
  Key(vk::kLeft);
  Key(vk::kLeft);
  Type(L"\n");  // at the start of the second line: an empty line between
  EXPECT_EQ(box_->GetText(), L"第一行\n\n第二行");
  EXPECT_EQ(std::count(window_.notifications.begin(), window_.notifications.end(), L"return:text"), 0);

  // A one-line box still answers Return with the notification and takes no line break.
  Click(window_.GetPaintManager().FindControl(L"line"));
  Type(L"ab\n");
  EXPECT_EQ(window_.GetPaintManager().FindControlAs<Edit>(L"line")->GetText(), L"ab");
  EXPECT_EQ(std::count(window_.notifications.begin(), window_.notifications.end(), L"return:line"), 1);
}

TEST_F(MultiLineEdit, ALongTextIsDrawnOnlyInsideItsBoxWithTheCaretInView) {
  Type(Lines(12));
  ASSERT_EQ(std::count(box_->GetText().begin(), box_->GetText().end(), L'\n'), 11);
  Render();
  // Nothing red outside the text area; the last lines (with the caret) are shown.
  EXPECT_EQ(RedPixels(TextArea(), false), 0);
  EXPECT_GT(RedPixels(TextArea()), 200);
  EXPECT_GT(box_->GetScrollY(), 0);
  EXPECT_TRUE(CaretInView()) << box_->GetCaretRect().top << ".." << box_->GetCaretRect().bottom;
  EXPECT_EQ(RedPixels(box_->GetCaretRect()), box_->GetCaretRect().Height());
  // The caret stands in the last line shown, near the bottom of the box.
  EXPECT_GT(box_->GetCaretRect().bottom, TextArea().bottom - 25);

  // Home goes to the text's start: the box scrolls back to the top.
  Key(vk::kHome);
  Render();
  EXPECT_EQ(box_->GetScrollY(), 0);
  EXPECT_TRUE(CaretInView());
  EXPECT_LT(box_->GetCaretRect().top, TextArea().top + 5);
  EXPECT_EQ(RedPixels(TextArea(), false), 0);

  // Typing a long line without breaks wraps it within the width and keeps following the caret.
  Key(vk::kEnd);
  Type(std::wstring(300, L'字'));
  Render();
  EXPECT_TRUE(CaretInView());
  EXPECT_EQ(RedPixels(TextArea(), false), 0);
}

TEST_F(MultiLineEdit, TheWheelScrollsTheTextAndTypingBringsTheCaretBack) {
  Type(Lines(15));
  Render();
  const int bottom = box_->GetScrollY();
  ASSERT_GT(bottom, 0);

  Wheel(1);  // up one notch: earlier lines come into view
  Render();
  const int one_up = box_->GetScrollY();
  EXPECT_LT(one_up, bottom);
  EXPECT_GT(one_up, 0);
  EXPECT_EQ(RedPixels(TextArea(), false), 0);

  Wheel(20);  // never past the first line
  Render();
  EXPECT_EQ(box_->GetScrollY(), 0);
  EXPECT_FALSE(CaretInView());  // the wheel leaves the caret where it is
  Wheel(-20);  // nor past the last
  Render();
  EXPECT_EQ(box_->GetScrollY(), bottom);

  Wheel(20);
  Type(L"!");  // typing at the caret scrolls it back into view
  Render();
  EXPECT_EQ(box_->GetScrollY(), bottom);
  EXPECT_TRUE(CaretInView());

  // Deleting lines leaves no empty space scrolled in below the text.
  for (int i = 0; i < 60; ++i) win::PostMessageW(window_.GetHWND(), WM_KEYDOWN, vk::kBack, 0);
  Pump();
  Render();
  EXPECT_LT(box_->GetScrollY(), bottom);
  EXPECT_TRUE(CaretInView());
}

TEST_F(MultiLineEdit, UpDownAndAClickMoveTheCaretBetweenLines) {
  Type(L"aaa\naaaa\naa");
  EXPECT_EQ(box_->GetCaret(), 11);
  const int expected_up[] = {6, 2, 2};  // the same place a line up; the first line stays
  for (const int caret : expected_up) {
    Key(vk::kUp);
    EXPECT_EQ(box_->GetCaret(), caret);
  }
  const int expected_down[] = {6, 11, 11};
  for (const int caret : expected_down) {
    Key(vk::kDown);
    EXPECT_EQ(box_->GetCaret(), caret);
  }
  // A click at the start of the first line, and one below the text (the end of the last).
  Render();
  const Rect area = TextArea();
  win::PostMessageW(window_.GetHWND(), WM_LBUTTONDOWN, 1, MakePointParam(area.left + 1, area.top + 6));
  win::PostMessageW(window_.GetHWND(), WM_LBUTTONUP, 0, MakePointParam(area.left + 1, area.top + 6));
  Pump();
  EXPECT_EQ(box_->GetCaret(), 0);
  win::PostMessageW(window_.GetHWND(), WM_LBUTTONDOWN, 1, MakePointParam(area.right - 2, area.bottom - 2));
  win::PostMessageW(window_.GetHWND(), WM_LBUTTONUP, 0, MakePointParam(area.right - 2, area.bottom - 2));
  Pump();
  EXPECT_EQ(box_->GetCaret(), 11);

  // Up through a long text scrolls back to its top.
  box_->SetText(L"");
  Type(Lines(15));
  for (int i = 0; i < 14; ++i) win::PostMessageW(window_.GetHWND(), WM_KEYDOWN, vk::kUp, 0);
  Pump();
  Render();
  EXPECT_EQ(box_->GetScrollY(), 0);
  EXPECT_TRUE(CaretInView());
  EXPECT_EQ(RedPixels(TextArea(), false), 0);
}

TEST_F(MultiLineEdit, APasteKeepsItsLineBreaks) {
  SetClipboardText(L"一\r\n二\r三\n四");
  win::PostMessageW(window_.GetHWND(), WM_PASTE, 0, 0);
  Pump();
  EXPECT_EQ(box_->GetText(), L"一\n二\n三\n四");
}

}  // namespace
}  // namespace ui
