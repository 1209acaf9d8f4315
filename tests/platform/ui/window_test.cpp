#include "platform/ui/window_impl_base.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/button.h"
#include "platform/win/message_queue.h"
#include "platform/win/message_timers.h"
#include "platform/win/window_manager.h"

namespace ui {
namespace {

constexpr UINT kOpenInner = win::WM_USER + 10;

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
  explicit TestWindow(std::vector<std::string>* log, std::wstring skin = kSkin)
      : log_(log), skin_(std::move(skin)) {}
  int inner_result = -1;

  void Notify(Notification& n) override {
    log_->push_back(ToUtf8(n.type) + ":" + (n.sender ? ToUtf8(n.sender->GetName()) : ""));
    if (n.type == notify::kClick && n.sender->GetName() == L"go") Close(7);
    if (n.type == notify::kTimer) Close(static_cast<UINT>(40 + n.wParam));
    WindowImplBase::Notify(n);
  }

 protected:
  const wchar_t* GetWindowClassName() const override { return L"UiTestWindow"; }
  std::wstring GetSkinFolder() const override { return L""; }
  std::wstring GetSkinFile() const override { return skin_; }
  void InitWindow() override { log_->push_back("init"); }
  LRESULT HandleCustomMessage(UINT message, WPARAM, LPARAM, bool& handled) override {
    if (message == kOpenInner) {
      handled = true;
      TestWindow inner(log_);
      inner.Create(hwnd_, L"inner", WS_POPUP | WS_VISIBLE, 0);
      inner_result = static_cast<int>(inner.ShowModal());
      log_->push_back("inner returned " + std::to_string(inner_result));
      Close(9);
      return 0;
    }
    handled = false;
    return 0;
  }

 private:
  std::vector<std::string>* log_;
  std::wstring skin_;
};

void PostClick(win::HWND hwnd, Control* c) {
  const Rect& r = c->GetPos();
  const LPARAM at = MakePointParam((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  win::PostMessageW(hwnd, WM_LBUTTONDOWN, 1, at);
  win::PostMessageW(hwnd, WM_LBUTTONUP, 0, at);
}

class Window : public testing::Test {
 protected:
  void TearDown() override {
    SetModalHook(nullptr);
    win::SetMessageClock(nullptr);
  }
  std::vector<std::string> log_;
};

TEST_F(Window, CreationBuildsTheSkinSizesTheWindowAndRunsInitWindow) {
  TestWindow window(&log_);
  ASSERT_NE(window.Create(nullptr, L"t", WS_POPUP | WS_CAPTION, 0, 10, 20, 0, 0), nullptr);
  EXPECT_EQ(window.GetWindowRect(), (Rect{10, 20, 310, 220}));
  EXPECT_EQ(window.GetStyle() & WS_CAPTION, 0u);
  EXPECT_EQ(log_, (std::vector<std::string>{"init"}));
  EXPECT_EQ(WindowBase::FromHandle(window.GetHWND()), &window);
  window.GetPaintManager().UpdateLayout();
  EXPECT_EQ(window.GetPaintManager().FindControl(L"go")->GetPos(), (Rect{0, 30, 300, 70}));
  // The caption band drags the window, except over its buttons.
  EXPECT_EQ(window.SendMessage(WM_NCHITTEST, 0, MakePointParam(60, 35)), HTCAPTION);
  EXPECT_EQ(window.SendMessage(WM_NCHITTEST, 0, MakePointParam(60, 70)), HTCLIENT);
}

TEST_F(Window, AMissingSkinFailsTheCreation) {
  TestWindow window(&log_, L"NoSuchSkin.xml");
  EXPECT_EQ(window.Create(nullptr, L"t", WS_POPUP, 0), nullptr);
  EXPECT_EQ(window.GetHWND(), nullptr);
  EXPECT_EQ(window.ShowModal(), 0u);
}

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
  EXPECT_EQ(log_, (std::vector<std::string>{"init", "windowinit:root", "setfocus:go", "click:go"}));
}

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

TEST_F(Window, TheEndOfTheOwnerEndsTheModalRun) {
  TestWindow owner(&log_);
  // The skin sizes the owner too: 300 x 200 at (100, 100).
  ASSERT_NE(owner.Create(nullptr, L"owner", WS_POPUP | WS_VISIBLE, 0, 100, 100, 800, 600), nullptr);
  TestWindow box(&log_);
  ASSERT_NE(box.Create(owner.GetHWND(), L"box", WS_POPUP, 0), nullptr);
  box.CenterWindow();
  EXPECT_EQ(box.GetWindowRect(), (Rect{100, 100, 400, 300}));
  SetModalHook([&](WindowBase&) { win::PostMessageW(owner.GetHWND(), win::WM_CLOSE, 0, 0); });
  EXPECT_EQ(box.ShowModal(), 0u);
  EXPECT_EQ(box.GetHWND(), nullptr);
  EXPECT_EQ(owner.GetHWND(), nullptr);
}

TEST_F(Window, CentringWithoutOwnerUsesTheWorkAreaAndStaysInside) {
  SetScreenWorkArea({0, 0, 1000, 700});
  TestWindow window(&log_);
  ASSERT_NE(window.Create(nullptr, L"t", WS_POPUP, 0), nullptr);
  window.CenterWindow();
  EXPECT_EQ(window.GetWindowRect(), (Rect{350, 250, 650, 450}));
  TestWindow owner(&log_);
  ASSERT_NE(owner.Create(nullptr, L"o", WS_POPUP | WS_VISIBLE, 0, 900, 600, 100, 100), nullptr);
  TestWindow box(&log_);
  ASSERT_NE(box.Create(owner.GetHWND(), L"b", WS_POPUP, 0), nullptr);
  box.CenterWindow();
  EXPECT_EQ(box.GetWindowRect(), (Rect{700, 500, 1000, 700}));
  SetScreenWorkArea({0, 0, 1920, 1040});
}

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
