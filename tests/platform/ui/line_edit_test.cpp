// A one-line text box driven by posted input (no display): a text longer than the box stays
// on one line inside it, scrolled sideways so the caret is always in view (typing, Home, End),
// a click places the caret in the scrolled text, and a password stays masked.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/ui/edit.h"
#include "platform/ui/window_constants.h"
#include "platform/ui/window_impl_base.h"
#include "platform/win/message_queue.h"
#include "tests/support/red_pixels.h"

namespace ui {
namespace {

// Red text on white in a box with padding; a password box below.
const wchar_t kLineSkin[] = LR"(<Window size="300,140">
  <Container bkcolor="#FFFFFFFF">
    <Edit name="line" float="true" pos="20,20,220,56" textpadding="30,0,8,0" textcolor="#FFFF0000"/>
    <Edit name="secret" float="true" pos="20,80,220,116" textpadding="30,0,8,0" password="true" textcolor="#FFFF0000"/>
  </Container></Window>)";

class OneLineWindow : public WindowImplBase {
 protected:
  const wchar_t* GetWindowClassName() const override { return L"LineEditTest"; }
  std::wstring GetSkinFolder() const override { return L""; }
  std::wstring GetSkinFile() const override { return kLineSkin; }
};

class OneLineEdit : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(window_.Create(nullptr, L"t", WS_POPUP, 0, 0, 0, 0, 0), nullptr);
    window_.GetPaintManager().UpdateLayout();
    line_ = window_.GetPaintManager().FindControlAs<Edit>(L"line");
    ASSERT_NE(line_, nullptr);
    line_->SetFocus();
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
  void Key(int key) {
    win::PostMessageW(window_.GetHWND(), WM_KEYDOWN, static_cast<WPARAM>(key), 0);
    Pump();
  }
  void Type(std::wstring_view text) {
    for (const wchar_t ch : text) win::PostMessageW(window_.GetHWND(), WM_CHAR, ch, 0);
    Pump();
  }
  void ClickAt(int x, int y) {
    win::PostMessageW(window_.GetHWND(), WM_LBUTTONDOWN, 1, MakePointParam(x, y));
    win::PostMessageW(window_.GetHWND(), WM_LBUTTONUP, 0, MakePointParam(x, y));
    Pump();
  }
  void Render() {
    if (surface_ != nullptr) cairo_surface_destroy(surface_);
    surface_ = window_.GetPaintManager().RenderSurface();
  }
  // Pixels of the text's red inside `r` (or outside it).
  int RedPixels(const Rect& r, bool inside = true) const { return test_support::RedPixels(surface_, r, inside); }
  static Rect Area(const Edit* edit) { return edit->GetPos().Deflate(edit->GetTextPadding()); }
  bool CaretInView(const Edit* edit) const {
    const Rect caret = edit->GetCaretRect();
    const Rect area = Area(edit);
    return caret.left >= area.left && caret.right <= area.right && caret.top >= area.top &&
           caret.bottom <= area.bottom;
  }
  // The rows the red text covers.
  int TextRows(const Rect& r) const {
    int rows = 0;
    for (int y = r.top; y < r.bottom; ++y) rows += RedPixels({r.left, y, r.right, y + 1}) > 0 ? 1 : 0;
    return rows;
  }

  OneLineWindow window_;
  Edit* line_ = nullptr;
  cairo_surface_t* surface_ = nullptr;
};

constexpr wchar_t kLongLine[] = L"player.with.a.very.long.name@example-mail-service.com 搜索很长的游戏名称";

TEST_F(OneLineEdit, ALongTextStaysOnOneLineInsideTheBoxWithTheCaretAtItsEnd) {
  Type(kLongLine);
  Render();
  const Rect area = Area(line_);
  // Red only inside the text area (not in the padding, not below the box), on one line.
  EXPECT_EQ(RedPixels(area, false), 0);
  EXPECT_GT(RedPixels(area), 150);
  EXPECT_LT(TextRows(area), 20);
  EXPECT_GT(line_->GetScrollX(), 0);
  EXPECT_TRUE(CaretInView(line_));
  EXPECT_GT(line_->GetCaretRect().left, area.right - 10);  // the end is shown
  EXPECT_EQ(RedPixels(line_->GetCaretRect()), line_->GetCaretRect().Height());

  Key(vk::kHome);
  Render();
  EXPECT_EQ(line_->GetScrollX(), 0);
  EXPECT_TRUE(CaretInView(line_));
  EXPECT_EQ(line_->GetCaretRect().left, area.left);
  EXPECT_EQ(RedPixels(area, false), 0);

  // A click near the box's right edge puts the caret there in the text as it is scrolled.
  Key(vk::kEnd);
  Render();
  const int scroll = line_->GetScrollX();
  ASSERT_GT(scroll, 0);
  ClickAt(area.left + 2, (area.top + area.bottom) / 2);
  const int clicked = line_->GetCaret();
  EXPECT_GT(clicked, 0);
  EXPECT_LT(clicked, static_cast<int>(std::wstring(kLongLine).size()) - 5);
  Render();
  EXPECT_EQ(line_->GetScrollX(), scroll);  // the caret is in view already
  EXPECT_LE(std::abs(line_->GetCaretRect().left - (area.left + 2)), 8);

  // Deleting back to a short text scrolls home again.
  for (int i = 0; i < 200; ++i) win::PostMessageW(window_.GetHWND(), WM_KEYDOWN, vk::kDelete, 0);
  for (int i = 0; i < 200; ++i) win::PostMessageW(window_.GetHWND(), WM_KEYDOWN, vk::kBack, 0);
  Pump();
  Type(L"ab");
  Render();
  EXPECT_EQ(line_->GetText(), L"ab");
  EXPECT_EQ(line_->GetScrollX(), 0);
}

TEST_F(OneLineEdit, APasswordLongerThanItsBoxStaysMaskedOnOneLine) {
  auto* secret = window_.GetPaintManager().FindControlAs<Edit>(L"secret");
  secret->SetFocus();
  Type(std::wstring(80, L'p'));
  Render();
  EXPECT_EQ(secret->GetText(), std::wstring(80, L'p'));
  const Rect area = Area(secret);
  EXPECT_EQ(RedPixels(area, false), 0);
  EXPECT_LT(TextRows(area), 20);
  EXPECT_TRUE(CaretInView(secret));
  // Only stars: the masked line is the same as a line of stars.
  cairo_surface_t* typed = surface_;
  surface_ = nullptr;
  secret->SetPasswordMode(false);
  secret->SetText(std::wstring(80, L'*'));
  Render();
  const auto* a = cairo_image_surface_get_data(typed);
  const auto* b = cairo_image_surface_get_data(surface_);
  const int stride = cairo_image_surface_get_stride(surface_);
  int differ = 0;
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < area.right; ++x)
      differ += *reinterpret_cast<const std::uint32_t*>(a + y * stride + x * 4) !=
                *reinterpret_cast<const std::uint32_t*>(b + y * stride + x * 4);
  cairo_surface_destroy(typed);
  EXPECT_EQ(differ, 0);
}

}  // namespace
}  // namespace ui
