// The keyboard in a skinned window, driven by posted keys (no display): the first edit has
// the focus when the window opens, Tab and Shift+Tab walk the controls that take input in
// tree order (hidden, disabled and keyboard="false" ones left out, round at the ends), the
// focus ring shows only after Tab, and Enter goes to what keeps it or to the default button.
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/button.h"
#include "platform/ui/edit.h"
#include "platform/ui/window_constants.h"
#include "platform/ui/window_impl_base.h"
#include "platform/win/message_queue.h"

namespace ui {
namespace {

// In tree order: a label, a hidden edit, the account and password edits, a container with a
// check box and a disabled button, a hidden container's button, a button out of the order,
// the default button "ok", "cancel" and a multi-line box.
const wchar_t kFocusSkin[] = LR"(<Window size="300,300">
  <Container bkcolor="#FFFFFFFF">
    <Label name="title" float="true" pos="0,0,300,20" text="登录"/>
    <Edit name="hiddenEdit" float="true" pos="10,20,200,40" visible="false"/>
    <Edit name="account" float="true" pos="10,40,200,70"/>
    <Edit name="password" float="true" pos="10,80,200,110" password="true"/>
    <Container float="true" pos="0,110,300,150">
      <Option name="remember" float="true" pos="10,10,26,26"/>
      <Button name="off" float="true" pos="40,10,100,30" enabled="false"/>
    </Container>
    <Container float="true" pos="0,150,300,180" visible="false">
      <Button name="inHidden" float="true" pos="10,0,60,20"/>
    </Container>
    <Button name="link" float="true" pos="200,150,290,170" keyboard="false"/>
    <Button name="ok" default="true" float="true" pos="10,190,90,220" text="登录" bkcolor="#FFFFFFFF"/>
    <Button name="cancel" float="true" pos="100,190,180,220" text="取消"/>
    <Edit name="notes" float="true" pos="10,230,290,290" multiline="true"/>
  </Container></Window>)";

class KeysWindow : public WindowImplBase {
 public:
  std::vector<std::string> seen;
  void Notify(Notification& n) override {
    if (n.sender != nullptr && n.type != notify::kWindowInit)
      seen.push_back(ToUtf8(n.type) + ":" + ToUtf8(n.sender->GetName()));
  }
  int Count(const std::string& entry) const { return static_cast<int>(std::count(seen.begin(), seen.end(), entry)); }

 protected:
  const wchar_t* GetWindowClassName() const override { return L"FocusOrderTest"; }
  std::wstring GetSkinFolder() const override { return L""; }
  std::wstring GetSkinFile() const override { return kFocusSkin; }
};

class FocusOrder : public testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(window_.Create(nullptr, L"t", WS_POPUP, 0, 0, 0, 0, 0), nullptr); }
  void TearDown() override {
    window_.Close();
    Pump();
  }
  void Pump() {
    win::MSG msg;
    while (win::PeekMessageW(&msg, nullptr, 0, 0, win::PM_REMOVE)) win::DispatchMessageW(&msg);
  }
  void Post(UINT message, int key) { win::PostMessageW(window_.GetHWND(), message, static_cast<WPARAM>(key), 1); }
  void Tab() {
    Post(WM_KEYDOWN, vk::kTab);
    Post(WM_KEYUP, vk::kTab);
    Pump();
  }
  void ShiftTab() {
    Post(WM_KEYDOWN, vk::kShift);
    Post(WM_KEYDOWN, vk::kTab);
    Post(WM_KEYUP, vk::kTab);
    Post(WM_KEYUP, vk::kShift);
    Pump();
  }
  void Return() {
    Post(WM_KEYDOWN, vk::kReturn);
    Pump();
  }
  PaintManager& Manager() { return window_.GetPaintManager(); }
  std::string Focus() {
    Control* focus = Manager().GetFocus();
    return focus != nullptr ? ToUtf8(focus->GetName()) : "";
  }
  Control* Find(const wchar_t* name) { return Manager().FindControl(name); }

  KeysWindow window_;
};

TEST_F(FocusOrder, TheWindowOpensOnItsFirstShownEdit) {
  EXPECT_EQ(Focus(), "account");
  EXPECT_FALSE(Manager().IsFocusRingShown());  // an edit shows its caret instead
}

TEST_F(FocusOrder, TabWalksTheInputsInTreeOrderRoundAndShiftTabWalksBack) {
  const std::vector<std::string> forward = {"password", "remember", "ok", "cancel", "notes", "account", "password"};
  for (const std::string& next : forward) {
    Tab();
    EXPECT_EQ(Focus(), next);
  }
  const std::vector<std::string> backward = {"account", "notes", "cancel", "ok", "remember", "password"};
  for (const std::string& next : backward) {
    ShiftTab();
    EXPECT_EQ(Focus(), next);
  }
  Tab();  // the Shift released: forward again
  EXPECT_EQ(Focus(), "remember");

  // What changes in between counts: a control shown, enabled or hidden joins or leaves.
  Find(L"off")->SetEnabled(true);
  Find(L"ok")->SetVisible(false);
  Tab();
  EXPECT_EQ(Focus(), "off");
  Tab();
  EXPECT_EQ(Focus(), "cancel");
  // From a control outside the order (a clicked label) Tab goes on from its place.
  Find(L"title")->SetFocus();
  Tab();
  EXPECT_EQ(Focus(), "account");
}

TEST_F(FocusOrder, TabShowsAFocusRingThatAClickTakesAway) {
  Tab();
  Tab();
  ASSERT_EQ(Focus(), "remember");
  EXPECT_TRUE(Manager().IsFocusRingShown());
  // Drawn around the check box, outside its own 16 pixels.
  cairo_surface_t* surface = Manager().RenderSurface();
  const auto* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const Rect box = Find(L"remember")->GetPos();
  const auto pixel = *reinterpret_cast<const std::uint32_t*>(data + (box.top - 1) * stride + (box.left + 8) * 4);
  cairo_surface_destroy(surface);
  EXPECT_NE(pixel, 0xFFFFFFFFu);
  EXPECT_GT(pixel & 0xFF, (pixel >> 16) & 0xFF) << std::hex << pixel;  // blue

  const Rect ok = Find(L"ok")->GetPos();
  const LPARAM at = MakePointParam(ok.left + 5, ok.top + 5);
  win::PostMessageW(window_.GetHWND(), WM_LBUTTONDOWN, 1, at);
  win::PostMessageW(window_.GetHWND(), WM_LBUTTONUP, 0, at);
  Pump();
  EXPECT_EQ(Focus(), "ok");
  EXPECT_FALSE(Manager().IsFocusRingShown());
}

TEST_F(FocusOrder, ReturnPressesTheDefaultButtonUnlessTheFocusKeepsIt) {
  struct Case {
    const wchar_t* focus;  // null: nothing focused
    const char* pressed;   // the click Return gives, or the edit's return notification
  };
  const Case cases[] = {
      {L"account", "click:ok"},    // a one-line edit: the default button
      {L"remember", "click:ok"},   // a check box: the default button, not a toggle
      {nullptr, "click:ok"},       // nothing focused
      {L"cancel", "click:cancel"}, // a push button presses itself
  };
  for (const Case& c : cases) {
    window_.seen.clear();
    Manager().SetFocus(c.focus != nullptr ? Find(c.focus) : nullptr);
    window_.seen.clear();
    Return();
    EXPECT_EQ(window_.seen, std::vector<std::string>{c.pressed}) << (c.focus ? ToUtf8(c.focus) : "none");
  }
  EXPECT_FALSE(static_cast<Option*>(Find(L"remember"))->IsSelected());

  // A multi-line box keeps Return as a line break.
  Find(L"notes")->SetFocus();
  window_.seen.clear();
  Return();
  win::PostMessageW(window_.GetHWND(), WM_CHAR, L'x', 1);
  Pump();
  EXPECT_EQ(static_cast<Edit*>(Find(L"notes"))->GetText(), L"\nx");
  EXPECT_EQ(window_.Count("click:ok"), 0);

  // An edit with "wantreturn" gets its own return notification.
  Find(L"account")->ApplyAttributeList(L"wantreturn=\"true\"");
  Find(L"account")->SetFocus();
  window_.seen.clear();
  Return();
  EXPECT_EQ(window_.seen, std::vector<std::string>{"return:account"});

  // Without a shown default button the focused edit answers as before.
  Find(L"ok")->SetVisible(false);
  Find(L"password")->SetFocus();
  window_.seen.clear();
  Return();
  EXPECT_EQ(window_.seen, std::vector<std::string>{"return:password"});
}

}  // namespace
}  // namespace ui
