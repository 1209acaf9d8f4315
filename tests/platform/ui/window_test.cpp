/*
 * Drives skinned windows through their modal loop by posting mouse, key, timer and custom
 * messages, then checks the close code and the order of logged events. TestWindow builds its
 * controls from an inline skin and logs each notification as "type:sender" into a vector the test
 * owns. It closes with a code chosen per button or timer, so a run's return value shows which path
 * ended it. SetModalHook runs test code as each modal run starts, and RunSteps chains closures one
 * per posted message so each step sees what the previous one caused. The fixture clears the global
 * hook and message clock after every test.
 */
#include "platform/ui/window_impl_base.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/button.h"
#include "platform/ui/combo_drop_down.h"
#include "platform/ui/list.h"
#include "platform/win/message_queue.h"
#include "platform/win/message_timers.h"
#include "platform/win/window_manager.h"

namespace ui {
namespace {

// Makes the window open a nested modal TestWindow while it is still handling its own message;
// ModalRunsNest relies on it.
constexpr UINT kOpenInner = win::WM_USER + 10;

// A 300 by 200 window with a 30-pixel caption band; the stacked heights 30, 40, 20 and 30 put "go"
// at y 30 to 70, and "edit" is the only control here that takes the focus at creation.
const wchar_t kSkin[] = LR"(<Window size="300,200" caption="0,0,0,30">
  <VerticalLayout name="root" bkcolor="#FFFFFFFF">
    <Label name="title" height="30" text="标题"/>
    <Button name="go" height="40"/>
    <Button name="closebtn" height="20"/>
    <Edit name="edit" height="30"/>
  </VerticalLayout></Window>)";

// A skinned test window whose Notify closes with a code per button and logs what it saw.
class TestWindow : public WindowImplBase {
 public:
  // The log is borrowed and must outlive the window; skin is either inline XML or a file name, as
  // GetSkinFile returns it unchanged.
  explicit TestWindow(std::vector<std::string>* log, std::wstring skin = kSkin)
      : log_(log), skin_(std::move(skin)) {}
  // Close code of the nested run that kOpenInner starts; stays -1 until that run returns.
  int inner_result = -1;
  // Sees each message first; true when it took it.
  std::function<bool(UINT)> on_message;

  // Logs before acting, so a notification that closes the window still appears in the log. Clicks
  // on "go" close with 7, and a timer closes with 40 plus its id, so timer id 2 gives 42.
  void Notify(Notification& n) override {
    log_->push_back(ToUtf8(n.type) + ":" + (n.sender ? ToUtf8(n.sender->GetName()) : ""));
    if (n.type == notify::kClick && n.sender->GetName() == L"go") Close(7);
    if (n.type == notify::kTimer) Close(static_cast<UINT>(40 + n.wParam));
    // The base still sees every notification, which is how "closebtn" closes with IDOK without any
    // code here.
    WindowImplBase::Notify(n);
  }

 protected:
  const wchar_t* GetWindowClassName() const override { return L"UiTestWindow"; }
  std::wstring GetSkinFolder() const override { return L""; }
  std::wstring GetSkinFile() const override { return skin_; }
  // Logged before the first focus notification, as the creation test expects "init" ahead of
  // "setfocus:edit".
  void InitWindow() override { log_->push_back("init"); }
  // on_message gets the first look so RunSteps can claim its own message. kOpenInner runs an inner
  // window modally on this stack frame, records its result and then closes this window with 9.
  LRESULT HandleCustomMessage(UINT message, WPARAM, LPARAM, bool& handled) override {
    if (on_message && on_message(message)) {
      handled = true;
      return 0;
    }
    if (message == kOpenInner) {
      handled = true;
      // Stack lifetime is enough: ShowModal returns only after the inner run has ended.
      TestWindow inner(log_);
      inner.Create(hwnd_, L"inner", WS_POPUP | WS_VISIBLE, 0);
      inner_result = static_cast<int>(inner.ShowModal());
      log_->push_back("inner returned " + std::to_string(inner_result));
      Close(9);
      return 0;
    }
    // Anything not taken here falls through to the base window's handling.
    handled = false;
    return 0;
  }

 private:
  std::vector<std::string>* log_;
  std::wstring skin_;
};

// Posts a press and release at the control's centre, for example (150, 50) for "go" at {0, 30,
// 300, 70}. Positions are only valid after UpdateLayout, so callers lay out first. Posting rather
// than sending lets the running modal loop handle the pair.
void PostClick(win::HWND hwnd, Control* c) {
  const Rect& r = c->GetPos();
  const LPARAM at = MakePointParam((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  win::PostMessageW(hwnd, WM_LBUTTONDOWN, 1, at);
  win::PostMessageW(hwnd, WM_LBUTTONUP, 0, at);
}

class Window : public testing::Test {
 protected:
  // The hook and clock are process-wide, so leaving either set would reach into the next test.
  void TearDown() override {
    SetModalHook(nullptr);
    win::SetMessageClock(nullptr);
  }
  std::vector<std::string> log_;
};

// The combo starts on item 0; the items are 24, 24 and 20 pixels high, which gives the expected
// list height.
const wchar_t kComboSkin[] = LR"(<Window size="300,200">
  <VerticalLayout name="root" bkcolor="#FFFFFFFF">
    <Combo name="kind" width="80" height="30" selectedid="0" itembkcolor="#FF1B2333" itemtextcolor="#FFC8D3E6">
      <ListLabelElement text="游戏" height="24"/>
      <ListLabelElement text="商城" height="24"/>
      <ListLabelElement text="资讯" height="20"/>
    </Combo>
  </VerticalLayout></Window>)";

// The open list of the test window's combo, or null.
WindowImplBase* OpenList() {
  // The drop-down is its own top-level window, found by class name; null when none exists or it is
  // not a WindowImplBase.
  return dynamic_cast<WindowImplBase*>(WindowBase::FromHandle(win::FindWindowW(ComboDropDown::kClassName, nullptr)));
}

// Runs `steps` one per message on the window's thread while `window` runs modally: each
// step runs after everything the steps before it posted; the window closes after the last.
void RunSteps(TestWindow& window, std::vector<std::function<void()>> steps) {
  // Captured by reference, which holds because ShowModal does not return until the run is over.
  std::size_t next = 0;
  constexpr UINT kStep = win::WM_USER + 11;
  // Each kStep runs one step and then posts the next kStep, which queues it behind whatever that
  // step posted. After the last step the window closes with 3.
  window.on_message = [&](UINT message) {
    if (message != kStep) return false;
    if (next < steps.size()) steps[next++]();
    if (next < steps.size()) win::PostMessageW(window.GetHWND(), kStep, 0, 0);
    else window.Close(3);
    return true;
  };
  // The hook fires when the run starts, so the first step runs inside the modal loop.
  SetModalHook([&](WindowBase& w) { win::PostMessageW(w.GetHWND(), kStep, 0, 0); });
  window.ShowModal();
  // Cleared so the lambda, which refers to this frame's locals, is never called after return.
  window.on_message = nullptr;
}

// Created at (10, 20), so the 80 by 30 combo spans x 10 to 90 and ends at y 50. The list should
// start there and be 24 + 24 + 20 + 2 = 70 high.
TEST_F(Window, AClickOnAComboOpensItsListBelowItAndTheClickedItemIsSelected) {
  TestWindow window(&log_, kComboSkin);
  ASSERT_NE(window.Create(nullptr, L"t", WS_POPUP, 0, 10, 20, 0, 0), nullptr);
  auto* combo = window.GetPaintManager().FindControlAs<Combo>(L"kind");
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(combo->GetText(), L"游戏");
  WindowImplBase* list = nullptr;
  Rect list_rect;
  std::vector<std::wstring> texts;
  bool closed_after_choice = false;
  RunSteps(window, {
      [&] {
        // Lays out first so the combo has a position to click.
        window.GetPaintManager().UpdateLayout();
        PostClick(window.GetHWND(), combo);
      },
      [&] {
        // This step runs after the click was handled, so the list should be open now.
        list = OpenList();
        ASSERT_NE(list, nullptr);
        EXPECT_TRUE(combo->IsDroppedDown());
        list_rect = list->GetWindowRect();
        auto& items = *list->GetPaintManager().FindControlAs<List>(L"items");
        for (int i = 0; i < items.GetCount(); ++i) texts.push_back(items.GetItemAt(i)->GetText());
        EXPECT_EQ(items.GetCurSel(), 0);
        list->GetPaintManager().UpdateLayout();
        // The item is clicked in the list's own window, using the list's coordinates.
        PostClick(list->GetHWND(), items.GetItemAt(1));
      },
      [] {},  // the list's close, posted by the click
      [&] { closed_after_choice = OpenList() == nullptr && !combo->IsDroppedDown(); },
  });
  // Below the combo, as wide; the items' own heights and a border line above and below.
  EXPECT_EQ(list_rect, (Rect{10, 50, 90, 50 + 24 + 24 + 20 + 2}));
  EXPECT_EQ(texts, (std::vector<std::wstring>{L"游戏", L"商城", L"资讯"}));
  EXPECT_EQ(combo->GetCurSel(), 1);
  EXPECT_EQ(combo->GetText(), L"商城");
  // The choice is reported to the combo's window as an itemselect from "kind".
  EXPECT_NE(std::find(log_.begin(), log_.end(), "itemselect:kind"), log_.end());
  EXPECT_TRUE(closed_after_choice);
}

TEST_F(Window, AnOpenComboListClosesOnEscapeOrWhenItLosesTheFocusAndKeepsTheSelection) {
  // Escape is posted to the list, and the focus loss is sent directly; either path must close the
  // list without changing the choice.
  for (const bool escape : {true, false}) {
    SCOPED_TRACE(escape ? "escape" : "focus lost");
    TestWindow window(&log_, kComboSkin);
    ASSERT_NE(window.Create(nullptr, L"t", WS_POPUP, 0), nullptr);
    auto* combo = window.GetPaintManager().FindControlAs<Combo>(L"kind");
    bool opened = false, closed = false;
    RunSteps(window, {
        [&] {
          window.GetPaintManager().UpdateLayout();
          PostClick(window.GetHWND(), combo);
        },
        [&] {
          WindowImplBase* list = OpenList();
          opened = list != nullptr;
          if (list == nullptr) return;
          if (escape) win::PostMessageW(list->GetHWND(), WM_KEYDOWN, VK_ESCAPE, 0);
          else win::SendMessageW(list->GetHWND(), WM_KILLFOCUS, reinterpret_cast<WPARAM>(window.GetHWND()), 0);
        },
        [] {},
        [&] { closed = OpenList() == nullptr && !combo->IsDroppedDown(); },
    });
    EXPECT_TRUE(opened);
    EXPECT_TRUE(closed);
    // No item was clicked, so the selection stays on the first item.
    EXPECT_EQ(combo->GetCurSel(), 0);
  }
}

TEST_F(Window, AComboThatGoesAwayWithItsListOpenLeavesTheListNothingToTouch) {
  // Held in a unique_ptr so the window can be destroyed while its list is still open.
  auto window = std::make_unique<TestWindow>(&log_, kComboSkin);
  ASSERT_NE(window->Create(nullptr, L"t", WS_POPUP, 0), nullptr);
  auto* combo = window->GetPaintManager().FindControlAs<Combo>(L"kind");
  bool opened = false;
  RunSteps(*window, {
      [&] {
        window->GetPaintManager().UpdateLayout();
        PostClick(window->GetHWND(), combo);
      },
      [&] { opened = OpenList() != nullptr; },
  });
  ASSERT_TRUE(opened);
  window.reset();  // the tree and its combo go; the list's close is still to come
  // Draining the queue dispatches the list's pending close after its combo has gone; the list must
  // then be gone too.
  win::MSG msg;
  while (win::PeekMessageW(&msg, nullptr, 0, 0, win::PM_REMOVE)) win::DispatchMessageW(&msg);
  EXPECT_EQ(OpenList(), nullptr);
}

// The requested size is 0 by 0, yet the skin's 300 by 200 wins, giving {10, 20, 310, 220};
// WS_CAPTION is also removed from the style.
TEST_F(Window, CreationBuildsTheSkinSizesTheWindowAndRunsInitWindow) {
  TestWindow window(&log_);
  ASSERT_NE(window.Create(nullptr, L"t", WS_POPUP | WS_CAPTION, 0, 10, 20, 0, 0), nullptr);
  EXPECT_EQ(window.GetWindowRect(), (Rect{10, 20, 310, 220}));
  EXPECT_EQ(window.GetStyle() & WS_CAPTION, 0u);
  // The first edit takes the focus once InitWindow has run.
  EXPECT_EQ(log_, (std::vector<std::string>{"init", "setfocus:edit"}));
  EXPECT_EQ(WindowBase::FromHandle(window.GetHWND()), &window);
  window.GetPaintManager().UpdateLayout();
  EXPECT_EQ(window.GetPaintManager().FindControl(L"go")->GetPos(), (Rect{0, 30, 300, 70}));
  // The caption band drags the window, except over its buttons.
  EXPECT_EQ(window.SendMessage(WM_NCHITTEST, 0, MakePointParam(60, 35)), HTCAPTION);
  EXPECT_EQ(window.SendMessage(WM_NCHITTEST, 0, MakePointParam(60, 70)), HTCLIENT);
}

// A skin that cannot be loaded leaves no window, and ShowModal then returns 0 without running.
TEST_F(Window, AMissingSkinFailsTheCreation) {
  TestWindow window(&log_, L"NoSuchSkin.xml");
  EXPECT_EQ(window.Create(nullptr, L"t", WS_POPUP, 0), nullptr);
  EXPECT_EQ(window.GetHWND(), nullptr);
  EXPECT_EQ(window.ShowModal(), 0u);
}

// After the run the native window is destroyed and the object forgets its handle.
TEST_F(Window, ModalRunEndsWithTheCloseCodeOfAClickedButton) {
  TestWindow window(&log_);
  ASSERT_NE(window.Create(nullptr, L"t", WS_POPUP, 0), nullptr);
  SetModalHook([&](WindowBase& w) {
    EXPECT_TRUE(win::IsWindowVisible(w.GetHWND()));
    auto& pm = window.GetPaintManager();
    pm.UpdateLayout();
    PostClick(w.GetHWND(), pm.FindControl(L"go"));
  });
  const win::HWND hwnd = window.GetHWND();
  EXPECT_EQ(window.ShowModal(), 7u);
  EXPECT_FALSE(win::IsWindow(hwnd));
  EXPECT_EQ(window.GetHWND(), nullptr);
  // windowinit arrives from the queue, after InitWindow; focus follows the click.
  EXPECT_EQ(log_, (std::vector<std::string>{"init", "setfocus:edit", "windowinit:root", "killfocus:edit",
                                            "setfocus:go", "click:go"}));
}

// Return reaches the focused edit as "return:edit" but does not close. The character changes its
// text, and Escape closes with IDOK without logging anything after textchanged.
TEST_F(Window, EscapeClosesWithOkAndReturnDoesNot) {
  TestWindow window(&log_);
  ASSERT_NE(window.Create(nullptr, L"t", WS_POPUP, 0), nullptr);
  SetModalHook([&](WindowBase& w) {
    window.GetPaintManager().FindControl(L"edit")->SetFocus();
    win::PostMessageW(w.GetHWND(), WM_KEYDOWN, VK_RETURN, 0);
    win::PostMessageW(w.GetHWND(), WM_CHAR, L'好', 0);
    win::PostMessageW(w.GetHWND(), WM_KEYDOWN, VK_ESCAPE, 0);
  });
  EXPECT_EQ(window.ShowModal(), IDOK);
  EXPECT_EQ(log_.back(), "textchanged:edit");
  EXPECT_NE(std::find(log_.begin(), log_.end(), "return:edit"), log_.end());
}

// The base handles "closebtn" and closes with IDOK. Alt+F4, sent as a system key, closes with 0.
TEST_F(Window, CloseButtonOfTheBaseAndAltF4Close) {
  {
    TestWindow window(&log_);
    ASSERT_NE(window.Create(nullptr, L"t", WS_POPUP, 0), nullptr);
    SetModalHook([&](WindowBase& w) {
      window.GetPaintManager().UpdateLayout();
      PostClick(w.GetHWND(), window.GetPaintManager().FindControl(L"closebtn"));
    });
    EXPECT_EQ(window.ShowModal(), IDOK);
  }
  TestWindow window(&log_);
  ASSERT_NE(window.Create(nullptr, L"t", WS_POPUP, 0), nullptr);
  SetModalHook([](WindowBase& w) { win::PostMessageW(w.GetHWND(), WM_SYSKEYDOWN, VK_F4, 0); });
  EXPECT_EQ(window.ShowModal(), 0u);
}

// The hook fires once per modal run: the first run (outer) posts kOpenInner, and the second
// (inner) clicks "go". So the inner run returns 7, and the outer run then closes with 9.
TEST_F(Window, ModalRunsNest) {
  TestWindow outer(&log_);
  ASSERT_NE(outer.Create(nullptr, L"outer", WS_POPUP, 0), nullptr);
  int runs = 0;
  SetModalHook([&](WindowBase& w) {
    if (++runs == 1) {
      win::PostMessageW(w.GetHWND(), kOpenInner, 0, 0);
    } else {
      auto& inner = dynamic_cast<TestWindow&>(w);
      inner.GetPaintManager().UpdateLayout();
      PostClick(w.GetHWND(), inner.GetPaintManager().FindControl(L"go"));
    }
  });
  EXPECT_EQ(outer.ShowModal(), 9u);
  EXPECT_EQ(outer.inner_result, 7);
  EXPECT_EQ(runs, 2);
}

// Closing the owner ends the box's run with 0 and destroys both windows.
TEST_F(Window, TheEndOfTheOwnerEndsTheModalRun) {
  TestWindow owner(&log_);
  // The skin sizes the owner too: 300 x 200 at (100, 100).
  ASSERT_NE(owner.Create(nullptr, L"owner", WS_POPUP | WS_VISIBLE, 0, 100, 100, 800, 600), nullptr);
  TestWindow box(&log_);
  ASSERT_NE(box.Create(owner.GetHWND(), L"box", WS_POPUP, 0), nullptr);
  // The box is the same size as its owner, so centring it over the owner lands exactly on the
  // owner's rect.
  box.CenterWindow();
  EXPECT_EQ(box.GetWindowRect(), (Rect{100, 100, 400, 300}));
  SetModalHook([&](WindowBase&) { win::PostMessageW(owner.GetHWND(), win::WM_CLOSE, 0, 0); });
  EXPECT_EQ(box.ShowModal(), 0u);
  EXPECT_EQ(box.GetHWND(), nullptr);
  EXPECT_EQ(owner.GetHWND(), nullptr);
}

// With a 1000 by 700 work area, a 300 by 200 window centres at (350, 250).
TEST_F(Window, CentringWithoutOwnerUsesTheWorkAreaAndStaysInside) {
  SetScreenWorkArea({0, 0, 1000, 700});
  TestWindow window(&log_);
  ASSERT_NE(window.Create(nullptr, L"t", WS_POPUP, 0), nullptr);
  window.CenterWindow();
  EXPECT_EQ(window.GetWindowRect(), (Rect{350, 250, 650, 450}));
  TestWindow owner(&log_);
  // The skin sizes this owner to 300 by 200 at (900, 600). Centring over it would overflow the
  // work area, so the box is pushed back to end at (1000, 700).
  ASSERT_NE(owner.Create(nullptr, L"o", WS_POPUP | WS_VISIBLE, 0, 900, 600, 100, 100), nullptr);
  TestWindow box(&log_);
  ASSERT_NE(box.Create(owner.GetHWND(), L"b", WS_POPUP, 0), nullptr);
  box.CenterWindow();
  EXPECT_EQ(box.GetWindowRect(), (Rect{700, 500, 1000, 700}));
  // Puts back the work area that later tests see.
  SetScreenWorkArea({0, 0, 1920, 1040});
}

// Timer id 2 is due at 500 ms on a manual clock. Advancing 499 ms must not fire it, even with a
// mouse move in between; the last 1 ms makes it due, and Notify closes with 40 + 2. Each advance
// is followed by a wake so the waiting loop looks at the new time.
TEST_F(Window, ControlTimersArriveAsTimerNotifications) {
  auto clock = std::make_shared<win::ManualMessageClock>();
  win::SetMessageClock(clock);
  TestWindow window(&log_);
  ASSERT_NE(window.Create(nullptr, L"t", WS_POPUP, 0), nullptr);
  Control* go = window.GetPaintManager().FindControl(L"go");
  ASSERT_TRUE(window.GetPaintManager().SetTimer(go, 2, 500));
  SetModalHook([&](WindowBase&) {
    clock->Advance(std::chrono::milliseconds(499));
    win::WakeMessageThreads();
    win::PostMessageW(window.GetHWND(), WM_MOUSEMOVE, 0, MakePointParam(1, 1));
    clock->Advance(std::chrono::milliseconds(1));
    win::WakeMessageThreads();
  });
  EXPECT_EQ(window.ShowModal(), 42u);
  EXPECT_EQ(log_.back(), "timer:go");
}

// Destroying the object destroys its native window, and the handle no longer maps back to any
// object.
TEST_F(Window, AnObjectDestroyedBeforeItsWindowTakesTheWindowDown) {
  win::HWND hwnd;
  {
    TestWindow window(&log_);
    hwnd = window.Create(nullptr, L"t", WS_POPUP, 0);
    ASSERT_NE(hwnd, nullptr);
  }
  EXPECT_FALSE(win::IsWindow(hwnd));
  EXPECT_EQ(WindowBase::FromHandle(hwnd), nullptr);
}

// The rendered image has the skin's size, read back with cairo.
TEST_F(Window, RenderToPngWritesTheWindow) {
  TestWindow window(&log_);
  ASSERT_NE(window.Create(nullptr, L"t", WS_POPUP, 0), nullptr);
  const auto path = std::filesystem::path(std::getenv("PARVOLO_ROOT")) / "window.png";
  ASSERT_TRUE(window.RenderToPng(path));
  cairo_surface_t* png = cairo_image_surface_create_from_png(path.c_str());
  ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
  EXPECT_EQ(cairo_image_surface_get_width(png), 300);
  EXPECT_EQ(cairo_image_surface_get_height(png), 200);
  cairo_surface_destroy(png);
}

}  // namespace
}  // namespace ui
