/*
 * Tests the about window's version text, and the shown window through a modal hook.
 * ShortVersionText puts "v" before a trimmed version. The second test sets the skin path and
 * installs a hook that reads the label and posts a click on the close button. It then shows the
 * window modally and checks the label once the call returns.
 */
#include "ui/about_window.h"

#include <gtest/gtest.h>

#include "foundation/file_version.h"
#include "foundation/program_paths.h"
#include "platform/ui/paint_manager.h"
#include "platform/win/message_queue.h"

namespace client_ui {
namespace {

TEST(AboutWindowTest, TheVersionIsCutAfterItsFirstPointAndFiveCharacters) {
  const struct {
    const wchar_t* version;
    const wchar_t* shown;
  } cases[] = {
      {L"1.2.3.4567", L"v1.2.3.4"}, {L"12.0.1.2", L"v12.0.1.2"}, {L"7", L"v7"},
      {L"1.23", L"v1.23"},          {L"", L"v"},                 {L"10.20.30.40", L"v10.20.30"},
  };
  for (const auto& c : cases) EXPECT_EQ(ShortVersionText(c.version), c.shown) << ui::ToUtf8(c.version);
}

TEST(AboutWindowTest, ShowsTheProgramsVersionAndClosesOnItsButton) {
  ui::PaintManager::SetResourcePath(ui::FromUtf8(PARVOLO_SKIN_DIR "/skin"));
  std::wstring label;
  bool opened = false;
  ui::SetModalHook([&](ui::WindowBase& window) {
    opened = true;
    auto& about = dynamic_cast<ui::WindowImplBase&>(window);
    // Layout runs first so GetPos returns the button's real place.
    about.GetPaintManager().UpdateLayout();
    label = about.GetPaintManager().FindControl(L"versionLabel")->GetText();
    const ui::Rect r = about.GetPaintManager().FindControl(L"close")->GetPos();
    const auto point = ui::MakePointParam((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    // The move, press and release are posted, not sent, so they wait in the queue and the window's
    // own loop handles them after the hook returns.
    win::PostMessageW(window.GetHWND(), ui::WM_MOUSEMOVE, 0, point);
    win::PostMessageW(window.GetHWND(), ui::WM_LBUTTONDOWN, 1, point);
    win::PostMessageW(window.GetHWND(), ui::WM_LBUTTONUP, 0, point);
  });
  ShowAboutWindow(nullptr);
  // The hook is cleared so later modal windows are not intercepted.
  ui::SetModalHook(nullptr);
  ASSERT_TRUE(opened);
  EXPECT_EQ(label, L"当前版本:" + ShortVersionText(foundation::GetFileVersion(foundation::GetProgramFileName(true))));
  // The first check ties the label to the running program file's version. This one also pins the
  // exact text.
  EXPECT_EQ(label, L"当前版本:v3.4.5.6");
}

}  // namespace
}  // namespace client_ui
