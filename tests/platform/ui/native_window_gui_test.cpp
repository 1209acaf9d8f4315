// Skinned windows on a real display (Xvfb): typing through the input method, the clipboard,
// Ctrl+A, a multi-line edit, dragging by the caption, nested modal windows, round corners,
// topmost windows and a combo's list, driven by real X input.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <X11/Xlib.h>
#include <gdk/gdk.h>

#include "platform/ui/combo_drop_down.h"
#include "platform/ui/edit.h"
#include "platform/ui/list.h"
#include "platform/ui/native_host.h"
#include "platform/ui/window_impl_base.h"
#include "platform/win/message_queue.h"
#include "platform/win/window_manager.h"
#include "tests/support/gui_session.h"
#include "tests/support/wait_until.h"

namespace ui {
namespace {

using test_support::XWindowId;

constexpr UINT kOpenInner = win::WM_USER + 20;

const wchar_t kEditSkin[] = LR"(<Window size="360,160" caption="0,0,0,40">
  <VerticalLayout bkcolor="#FF2B6CB0">
    <Label name="title" height="40" text="拖动标题栏" textcolor="#FFFFFFFF"/>
    <Edit name="edit" height="36" bkcolor="#FFFFFFFF" textcolor="#FF000000"/>
    <Button name="go" height="40" text="打开" bkcolor="#FFE0E0E0"/>
  </VerticalLayout></Window>)";

const wchar_t kMultiLineSkin[] = LR"(<Window size="360,200">
  <VerticalLayout bkcolor="#FFFFFFFF">
    <Edit name="edit" height="200" multiline="true" textpadding="8,6,8,6" bkcolor="#FFFFFFFF" textcolor="#FF000000"/>
  </VerticalLayout></Window>)";

const wchar_t kRoundSkin[] = LR"(<Window size="200,120" roundcorner="24,24">
  <VerticalLayout bkcolor="#FFD03030"/></Window>)";

const wchar_t kComboSkin[] = LR"(<Window size="240,120">
  <VerticalLayout bkcolor="#FF2050C0" inset="20,20,20,20">
    <Combo name="kind" width="80" height="30" selectedid="0" bkcolor="#FFFFFFFF" textcolor="#FF000000" textpadding="8,0,4,0"
           itembkcolor="#FF1B2333" itemtextcolor="#FFC8D3E6" itemhotbkcolor="#FF2A3550">
      <ListLabelElement text="游戏" height="24"/>
      <ListLabelElement text="商城" height="24"/>
    </Combo>
  </VerticalLayout></Window>)";

const wchar_t kBlueSkin[] = LR"(<Window size="300,200"><VerticalLayout bkcolor="#FF2050C0"/></Window>)";
const wchar_t kRedSkin[] = LR"(<Window size="120,80"><VerticalLayout bkcolor="#FFD03030"/></Window>)";
const wchar_t kGreenSkin[] = LR"(<Window size="100,60"><VerticalLayout bkcolor="#FF30A040"/></Window>)";

// A window of a skin given inline; "go" opens a modal inner window (of class `inner_class`).
class ScreenWindow : public WindowImplBase {
 public:
  ScreenWindow(std::wstring class_name, std::wstring skin, std::vector<std::string>* log = nullptr)
      : class_name_(std::move(class_name)), skin_(std::move(skin)), log_(log) {}

  void Notify(Notification& n) override {
    if (n.type == notify::kClick && n.sender != nullptr && n.sender->GetName() == L"go") {
      PostMessage(kOpenInner);
    }
    WindowImplBase::Notify(n);
  }
  int inner_result = -1;

 protected:
  const wchar_t* GetWindowClassName() const override { return class_name_.c_str(); }
  std::wstring GetSkinFolder() const override { return L""; }
  std::wstring GetSkinFile() const override { return skin_; }
  LRESULT HandleCustomMessage(UINT message, WPARAM, LPARAM, bool& handled) override {
    if (message == kOpenInner) {
      handled = true;
      ScreenWindow inner(class_name_ + L"Inner", kEditSkin, log_);
      inner.Create(hwnd_, L"内层窗口", WS_POPUP, 0);
      // Beside the owner, so that a click on the owner does not land on it.
      const Rect own = GetWindowRect();
      const Rect at = inner.GetWindowRect();
      inner.MoveWindow({own.right + 40, own.top, own.right + 40 + at.Width(), own.top + at.Height()});
      inner_result = static_cast<int>(inner.ShowModal());
      if (log_ != nullptr) log_->push_back("inner closed " + std::to_string(inner_result) +
                                           "; owner enabled=" + std::to_string(win::IsWindowEnabled(hwnd_)));
      return 0;
    }
    handled = false;
    return 0;
  }
  void OnFinalMessage(win::HWND) override {
    if (log_ != nullptr) log_->push_back(ToUtf8(class_name_) + " destroyed");
  }

 private:
  std::wstring class_name_;
  std::wstring skin_;
  std::vector<std::string>* log_;
};

// Runs functions on the UI thread for another thread: a window of the UI thread takes each
// as a sent message, served while the UI thread waits in its loop.
class UiRunner {
 public:
  UiRunner() {
    win::WNDCLASSW runner_class;
    runner_class.lpfnWndProc = &Proc;
    runner_class.lpszClassName = L"NativeWindowTestRunner";
    win::RegisterClassW(runner_class);
    hwnd_ = win::CreateWindowExW(0, L"NativeWindowTestRunner", L"", 0);
  }
  ~UiRunner() {
    if (hwnd_ != nullptr) win::DestroyWindow(hwnd_);
  }
  UiRunner(const UiRunner&) = delete;
  UiRunner& operator=(const UiRunner&) = delete;
  void Run(std::function<void()> work) { win::SendMessageW(hwnd_, kRun, 0, reinterpret_cast<LPARAM>(&work)); }

 private:
  static constexpr UINT kRun = win::WM_APP + 0x31;
  static LRESULT Proc(win::HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == kRun) {
      (*reinterpret_cast<std::function<void()>*>(lparam))();
      return 1;
    }
    return win::DefWindowProcW(hwnd, message, wparam, lparam);
  }
  win::HWND hwnd_ = nullptr;
};

// A window of another program (a connection of its own to the display) that takes the focus.
class OtherProgramWindow {
 public:
  OtherProgramWindow() : display_(XOpenDisplay(nullptr)) {
    if (display_ == nullptr) return;
    window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 700, 500, 100, 100, 0, 0, 0);
    XSelectInput(display_, window_, StructureNotifyMask);
    XMapWindow(display_, window_);
    XEvent event;
    do XWindowEvent(display_, window_, StructureNotifyMask, &event); while (event.type != MapNotify);
  }
  ~OtherProgramWindow() {
    if (display_ == nullptr) return;
    XDestroyWindow(display_, window_);
    XCloseDisplay(display_);
  }
  OtherProgramWindow(const OtherProgramWindow&) = delete;
  OtherProgramWindow& operator=(const OtherProgramWindow&) = delete;

  bool TakeFocus() {
    if (display_ == nullptr) return false;
    XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
    XSync(display_, False);
    return true;
  }

 private:
  Display* display_;
  Window window_ = 0;
};

Point Centre(const Control* c) {
  const Rect& r = c->GetPos();
  return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

class NativeWindowOnScreen : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(test_support::StartGuiSession()); }
  void TearDown() override { SetModalHook(nullptr); }

  // Runs `person` on its own thread while the window runs modally; closes the window when
  // the person is done.
  static UINT RunWith(WindowBase& window, const std::function<void(XWindowId)>& person,
                      const std::wstring& class_name) {
    const win::HWND hwnd = window.GetHWND();
    std::thread acting([&, hwnd] {
      if (auto id = test_support::FindWindowByClass(class_name)) person(*id);
      win::PostMessageW(hwnd, win::WM_CLOSE, 5, 0);
    });
    const UINT result = window.ShowModal();
    acting.join();
    return result;
  }

  // The same with the window shown as a main window is, not modally: it serves its messages
  // until it is gone.
  static void RunShownWith(WindowBase& window, const std::function<void(XWindowId)>& person,
                           const std::wstring& class_name) {
    const win::HWND hwnd = window.GetHWND();
    window.ShowWindow(true, true);
    std::thread acting([&, hwnd] {
      if (auto id = test_support::FindWindowByClass(class_name)) person(*id);
      win::PostMessageW(hwnd, win::WM_CLOSE, 5, 0);
    });
    win::MSG msg;
    while (win::IsWindow(hwnd) && win::GetMessageW(&msg, nullptr, 0, 0) > 0) win::DispatchMessageW(&msg);
    acting.join();
  }
};

TEST_F(NativeWindowOnScreen, ChineseTextTypedThroughTheInputMethodAndPasted) {
  ScreenWindow window(L"ImeTestWindow", kEditSkin);
  ASSERT_NE(window.Create(nullptr, L"输入测试", WS_POPUP, 0, 100, 100, 0, 0), nullptr);
  auto* edit = window.GetPaintManager().FindControlAs<Edit>(L"edit");
  ASSERT_NE(edit, nullptr);
  window.GetPaintManager().UpdateLayout();
  const Point at = Centre(edit);
  SetClipboardText(L"剪贴板");
  std::string seen;
  RunWith(window, [&](XWindowId id) {
    test_support::ClickAt(id, at.x, at.y);
    test_support::TypeText(id, "中文ab");
    test_support::PressKeys(id, "ctrl+v");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    test_support::ScreenshotWindow(id, std::filesystem::path(testing::TempDir()) / "ime.png");
  }, L"ImeTestWindow");
  EXPECT_EQ(edit->GetText(), L"中文ab剪贴板");
}

TEST_F(NativeWindowOnScreen, CopyAndCutPutTheTextOnTheClipboard) {
  ScreenWindow window(L"CopyTestWindow", kEditSkin);
  ASSERT_NE(window.Create(nullptr, L"复制测试", WS_POPUP, 0, 100, 100, 0, 0), nullptr);
  auto* edit = window.GetPaintManager().FindControlAs<Edit>(L"edit");
  window.GetPaintManager().UpdateLayout();
  edit->SetText(L"账号12345");
  const Point at = Centre(edit);
  SetClipboardText(L"");
  // The edit's text, read on the UI thread for the person's thread.
  UiRunner runner;
  auto edit_text = [&] {
    std::wstring text;
    runner.Run([&] { text = edit->GetText(); });
    return text;
  };
  RunWith(window, [&](XWindowId id) {
    // A click that comes before the window takes input is lost: a person clicks again.
    for (int attempt = 0; attempt < 5 && !edit_text().empty(); ++attempt) {
      test_support::ClickAt(id, at.x, at.y);
      test_support::PressKeys(id, "ctrl+x");
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
      while (!edit_text().empty() && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
    }
  }, L"CopyTestWindow");
  EXPECT_EQ(edit->GetText(), L"");
  EXPECT_EQ(GetClipboardText(), L"账号12345");
}

TEST_F(NativeWindowOnScreen, CtrlASelectsTheWholeTextAndTypingReplacesIt) {
  ScreenWindow window(L"SelectAllTestWindow", kEditSkin);
  ASSERT_NE(window.Create(nullptr, L"全选测试", WS_POPUP, 0, 100, 100, 0, 0), nullptr);
  auto* edit = window.GetPaintManager().FindControlAs<Edit>(L"edit");
  window.GetPaintManager().UpdateLayout();
  edit->SetText(L"旧的文字123");
  const Point at = Centre(edit);
  UiRunner runner;
  auto selected = [&] {
    bool all = false;
    runner.Run([&] { all = edit->IsAllSelected(); });
    return all;
  };
  const std::filesystem::path shot = std::filesystem::path(testing::TempDir()) / "select-all.png";
  bool was_selected = false;
  RunWith(window, [&](XWindowId id) {
    // A click that comes before the window takes input is lost: a person clicks again.
    for (int attempt = 0; attempt < 5 && !selected(); ++attempt) {
      test_support::ClickAt(id, at.x, at.y);
      test_support::PressKeys(id, "ctrl+a");
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
      while (!selected() && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
    }
    was_selected = selected();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    test_support::ScreenshotWindow(id, shot);
    test_support::TypeText(id, "new");
    // The typed keys reach the edit after xdotool returns.
    const auto typed_by = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (std::wstring typed; std::chrono::steady_clock::now() < typed_by;) {
      runner.Run([&] { typed = edit->GetText(); });
      if (typed == L"new") break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }, L"SelectAllTestWindow");
  EXPECT_TRUE(was_selected);
  // The selection is painted behind the text: little of its start is left white.
  EXPECT_GT(test_support::CountPixelsUnlike(shot, 2, at.y - 6, 20, 12, 0xFFFFFFFF, 40), 200);
  EXPECT_EQ(edit->GetText(), L"new");
  EXPECT_FALSE(edit->IsAllSelected());
}

TEST_F(NativeWindowOnScreen, AMultiLineEditWritesFromTheTopOfItsBox) {
  ScreenWindow window(L"MultiLineTestWindow", kMultiLineSkin);
  ASSERT_NE(window.Create(nullptr, L"多行测试", WS_POPUP, 0, 100, 100, 0, 0), nullptr);
  auto* edit = window.GetPaintManager().FindControlAs<Edit>(L"edit");
  window.GetPaintManager().UpdateLayout();
  UiRunner runner;
  auto text = [&] {
    std::wstring t;
    runner.Run([&] { t = edit->GetText(); });
    return t;
  };
  const std::filesystem::path shot = std::filesystem::path(testing::TempDir()) / "multi-line.png";
  RunWith(window, [&](XWindowId id) {
    for (int attempt = 0; attempt < 5 && text().empty(); ++attempt) {
      test_support::ClickAt(id, 180, 100);
      test_support::TypeText(id, "line");
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
      while (text() != L"line" && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    test_support::ScreenshotWindow(id, shot);
  }, L"MultiLineTestWindow");
  ASSERT_EQ(edit->GetText(), L"line");
  // The text's first line under the top padding; nothing in the middle of the box.
  EXPECT_GT(test_support::CountPixelsUnlike(shot, 8, 6, 60, 20, 0xFFFFFFFF), 20);
  EXPECT_EQ(test_support::CountPixelsUnlike(shot, 8, 80, 340, 40, 0xFFFFFFFF), 0);
}

TEST_F(NativeWindowOnScreen, DraggedByItsCaptionMovesOnScreenAndInTheWindowRect) {
  ScreenWindow window(L"DragTestWindow", kEditSkin);
  ASSERT_NE(window.Create(nullptr, L"拖动测试", WS_POPUP, 0, 200, 150, 0, 0), nullptr);
  std::optional<test_support::XGeometry> before, after;
  RunWith(window, [&](XWindowId id) {
    before = test_support::WindowGeometry(id);
    if (!before) return;
    test_support::DragScreen(before->x + 150, before->y + 15, before->x + 150 + 120, before->y + 15 + 80);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    after = test_support::WindowGeometry(id);
  }, L"DragTestWindow");
  ASSERT_TRUE(before && after);
  EXPECT_EQ(after->x - before->x, 120);
  EXPECT_EQ(after->y - before->y, 80);
  EXPECT_EQ(window.GetWindowRect().left, after->x);
  EXPECT_EQ(window.GetWindowRect().top, after->y);
}

TEST_F(NativeWindowOnScreen, NestedModalDisablesItsOwnerAndClosesInOrder) {
  std::vector<std::string> log;
  ScreenWindow outer(L"OuterWindow", kEditSkin, &log);
  ASSERT_NE(outer.Create(nullptr, L"外层窗口", WS_POPUP, 0, 100, 100, 0, 0), nullptr);
  outer.GetPaintManager().UpdateLayout();
  const Point go = Centre(outer.GetPaintManager().FindControl(L"go"));
  std::atomic<bool> clicked_disabled_owner{false};
  SetModalHook([&log](WindowBase& modal) {
    const win::HWND owner = modal.GetOwner();
    log.push_back(ToUtf8(modal.GetClassNameText()) + " runs" +
                  (owner != nullptr ? "; owner enabled=" + std::to_string(win::IsWindowEnabled(owner)) : ""));
  });
  const win::HWND outer_hwnd = outer.GetHWND();
  std::thread person([&] {
    auto outer_id = test_support::FindWindowByClass(L"OuterWindow");
    if (!outer_id) return;
    test_support::ClickAt(*outer_id, go.x, go.y);
    auto inner_id = test_support::FindWindowByClass(L"OuterWindowInner");
    if (!inner_id) return;
    // The owner takes no clicks while the inner window runs: a second inner never opens.
    test_support::ClickAt(*outer_id, go.x, go.y);
    clicked_disabled_owner = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    test_support::PressKeys(*inner_id, "Escape");
    test_support::WaitWindowGone(L"OuterWindowInner");
    test_support::PressKeys(*outer_id, "Escape");
  });
  std::thread guard([&] {
    if (!test_support::WaitWindowGone(L"OuterWindow", std::chrono::seconds(40))) {
      win::PostMessageW(outer_hwnd, win::WM_CLOSE, 0, 0);
    }
  });
  outer.ShowModal();
  person.join();
  guard.join();
  EXPECT_TRUE(clicked_disabled_owner);
  EXPECT_EQ(log, (std::vector<std::string>{"OuterWindow runs", "OuterWindowInner runs; owner enabled=0",
                                           "OuterWindowInner destroyed", "inner closed 1; owner enabled=1",
                                           "OuterWindow destroyed"}));
}

TEST_F(NativeWindowOnScreen, RoundCornersShowWhatIsBehindTheWindow) {
  ScreenWindow window(L"RoundTestWindow", kRoundSkin);
  ASSERT_NE(window.Create(nullptr, L"圆角", WS_POPUP, 0, 300, 300, 0, 0), nullptr);
  const std::filesystem::path screen = std::filesystem::path(testing::TempDir()) / "round-screen.png";
  bool shot = false;
  RunWith(window, [&](XWindowId) {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    shot = test_support::ScreenshotScreen(screen);
  }, L"RoundTestWindow");
  ASSERT_TRUE(shot);
  // The root window is white; the window red, but not in its corners.
  EXPECT_EQ(test_support::PngPixel(screen, 300 + 100, 300 + 60) & 0xFFFFFF, 0xD03030u);
  EXPECT_EQ(test_support::PngPixel(screen, 300 + 1, 300 + 1) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(test_support::PngPixel(screen, 300 + 198, 300 + 118) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(test_support::PngPixel(screen, 300 + 100, 300 + 1) & 0xFFFFFF, 0xD03030u);
}

// The person clicks the combo of a main window: its list opens right below it, in the items'
// colours; a click on the second item selects it and closes the list; a click elsewhere in the
// window or Escape closes it too.
TEST_F(NativeWindowOnScreen, AComboOpensItsListBelowItAndAClickedItemIsChosen) {
  UiRunner runner;
  ScreenWindow window(L"ComboTestWindow", kComboSkin);
  ASSERT_NE(window.Create(nullptr, L"组合框", WS_POPUP, 0, 300, 200, 0, 0), nullptr);
  window.GetPaintManager().UpdateLayout();
  auto* combo = window.GetPaintManager().FindControlAs<Combo>(L"kind");
  ASSERT_NE(combo, nullptr);
  const Point centre = Centre(combo);
  const std::filesystem::path png = std::filesystem::path(testing::TempDir()) / "combo-list.png";
  std::optional<test_support::XGeometry> list;
  bool shot = false, gone = false, closed_by_click_outside = false, closed_by_escape = false;
  int chosen = -1, chosen_after = -1;
  RunShownWith(window, [&](XWindowId id) {
    if (!test_support::ClickAt(id, centre.x, centre.y)) return;
    auto list_id = test_support::FindWindowByClass(ComboDropDown::kClassName);
    if (!list_id) return;
    list = test_support::WindowGeometry(*list_id);
    runner.Run([] { gdk_display_sync(gdk_display_get_default()); });
    // Its frame reaches the screen a moment after it maps: shot until its border is there.
    shot = test_support::WaitUntil([&] {
      return test_support::ScreenshotWindow(*list_id, png) &&
             (test_support::PngPixel(png, 0, 25) & 0xFFFFFF) == 0x2A3550u &&
             (test_support::PngPixel(png, 70, 12) & 0xFFFFFF) == 0x1B2333u;
    }, std::chrono::seconds(10), std::chrono::milliseconds(100)) || std::filesystem::exists(png);
    // The second item, 24 pixels below the first (a one-pixel border above).
    test_support::ClickAt(*list_id, 40, 1 + 24 + 12);
    gone = test_support::WaitWindowGone(ComboDropDown::kClassName);
    runner.Run([&] { chosen = combo->GetCurSel(); });
    // Opened again, a click elsewhere in the window closes it and changes nothing.
    if (!test_support::ClickAt(id, centre.x, centre.y) || !test_support::FindWindowByClass(ComboDropDown::kClassName))
      return;
    test_support::ClickAt(id, 200, 100);
    closed_by_click_outside = test_support::WaitWindowGone(ComboDropDown::kClassName);
    // Opened again, Escape closes it, also with the keyboard focus left on the window.
    if (!test_support::ClickAt(id, centre.x, centre.y) || !test_support::FindWindowByClass(ComboDropDown::kClassName))
      return;
    test_support::PressKeys(id, "Escape");
    closed_by_escape = test_support::WaitWindowGone(ComboDropDown::kClassName);
    runner.Run([&] { chosen_after = combo->GetCurSel(); });
  }, L"ComboTestWindow");
  ASSERT_TRUE(list);
  EXPECT_EQ(list->x, 300 + 20);
  EXPECT_EQ(list->y, 200 + 20 + 30);
  EXPECT_EQ(list->width, 80);
  EXPECT_EQ(list->height, 24 + 24 + 2);
  ASSERT_TRUE(shot);
  // The items' background inside, the border line at the edge.
  EXPECT_EQ(test_support::PngPixel(png, 70, 12) & 0xFFFFFF, 0x1B2333u);
  EXPECT_EQ(test_support::PngPixel(png, 0, 25) & 0xFFFFFF, 0x2A3550u);
  EXPECT_TRUE(gone);
  EXPECT_EQ(chosen, 1);
  EXPECT_TRUE(closed_by_click_outside);
  EXPECT_TRUE(closed_by_escape);
  EXPECT_EQ(chosen_after, 1);
}

// A list left open when the person moves to another program closes, also while the loop
// never goes idle (work that is always ready, as a page that keeps painting).
TEST_F(NativeWindowOnScreen, AnOpenListClosesWhenAnotherProgramTakesTheFocusWhileTheLoopIsBusy) {
  UiRunner runner;
  ScreenWindow window(L"BusyComboWindow", kComboSkin);
  ASSERT_NE(window.Create(nullptr, L"组合框", WS_POPUP, 0, 300, 200, 0, 0), nullptr);
  window.GetPaintManager().UpdateLayout();
  auto* combo = window.GetPaintManager().FindControlAs<Combo>(L"kind");
  ASSERT_NE(combo, nullptr);
  const Point centre = Centre(combo);
  guint busy = 0;
  bool opened = false, focused_elsewhere = false, closed = false;
  RunShownWith(window, [&](XWindowId id) {
    if (!test_support::ClickAt(id, centre.x, centre.y)) return;
    opened = test_support::FindWindowByClass(ComboDropDown::kClassName).has_value();
    if (!opened) return;
    runner.Run([&] {
      busy = g_idle_add_full(G_PRIORITY_HIGH_IDLE, [](gpointer) -> gboolean {
        g_usleep(2000);
        return G_SOURCE_CONTINUE;
      }, nullptr, nullptr);
    });
    OtherProgramWindow other;
    focused_elsewhere = other.TakeFocus();
    closed = test_support::WaitWindowGone(ComboDropDown::kClassName);
    runner.Run([&] { g_source_remove(busy); });
  }, L"BusyComboWindow");
  EXPECT_TRUE(opened);
  EXPECT_TRUE(focused_elsewhere);
  EXPECT_TRUE(closed) << "the list stayed open over another program's window";
}

// Without a window manager (as here) nothing but the program keeps a topmost window above
// the windows shown or brought forward after it; a window of its own still goes above it.
TEST_F(NativeWindowOnScreen, ATopmostWindowStaysAboveWindowsShownOrRaisedAfterIt) {
  UiRunner runner;
  ScreenWindow topmost(L"TopmostWindow", kRedSkin);
  ASSERT_NE(topmost.Create(nullptr, L"置顶", WS_POPUP, 0, 250, 250, 0, 0), nullptr);
  topmost.SetTopmost(true);
  topmost.ShowWindow(true, false);
  ScreenWindow normal(L"NormalWindow", kBlueSkin);
  ASSERT_NE(normal.Create(nullptr, L"普通", WS_POPUP, 0, 200, 200, 0, 0), nullptr);
  ScreenWindow owned(L"OwnedWindow", kGreenSkin);
  const std::filesystem::path screen = std::filesystem::path(testing::TempDir()) / "topmost-screen.png";
  // The colour on screen at (x, y) once the X server has carried out every request so far
  // and a window's paint has reached the spot: a window mapped but not yet painted shows the
  // white of the screen behind it, which none of these windows is.
  auto colour_at = [&](int x, int y) -> std::uint32_t {
    std::uint32_t colour = 0;
    test_support::WaitUntil([&] {
      runner.Run([] { gdk_display_sync(gdk_display_get_default()); });
      colour = test_support::ScreenshotScreen(screen) ? test_support::PngPixel(screen, x, y) & 0xFFFFFF : 0;
      return colour != 0 && colour != 0xFFFFFF;
    }, std::chrono::seconds(10), std::chrono::milliseconds(100));
    return colour;
  };
  std::uint32_t shown_after = 0, raised_after = 0, own_window = 0, own_window_topmost_part = 0;
  RunWith(normal, [&](XWindowId) {
    shown_after = colour_at(300, 300);
    runner.Run([&] { win::SetForegroundWindow(normal.GetHWND()); });
    raised_after = colour_at(300, 300);
    runner.Run([&] {
      owned.Create(topmost.GetHWND(), L"自有", WS_POPUP, 0, 340, 290, 0, 0);
      owned.ShowWindow(true, false);
    });
    own_window = colour_at(355, 310);
    own_window_topmost_part = colour_at(300, 300);
  }, L"NormalWindow");
  EXPECT_EQ(shown_after, 0xD03030u);
  EXPECT_EQ(raised_after, 0xD03030u);
  EXPECT_EQ(own_window, 0x30A040u);
  EXPECT_EQ(own_window_topmost_part, 0xD03030u);
  if (owned.GetHWND() != nullptr) win::DestroyWindow(owned.GetHWND());
  win::DestroyWindow(topmost.GetHWND());
}

}  // namespace
}  // namespace ui
