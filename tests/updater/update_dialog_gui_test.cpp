// The update dialog on a real display: painted when it appears, its progress bar, and the
// close question that a person answers with the mouse.
#include "updater/update_dialog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <thread>

#include "foundation/common_msgbox.h"
#include "platform/ui/attribute_text.h"
#include "platform/win/message_queue.h"
#include "platform/win/window_manager.h"
#include "tests/support/gui_session.h"
#include "tests/support/scoped_root.h"
#include "updater/update_messages.h"

namespace updater {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Runs a function on the UI thread for the person's thread (a window of that thread takes
// it as a sent message).
constexpr win::UINT kRunOnUi = win::WM_APP + 0x22;

win::LRESULT RunnerProc(win::HWND hwnd, win::UINT message, win::WPARAM wparam, win::LPARAM lparam) {
  if (message == kRunOnUi) {
    (*reinterpret_cast<std::function<void()>*>(lparam))();
    return 1;
  }
  return win::DefWindowProcW(hwnd, message, wparam, lparam);
}

class UpdateDialogOnScreen : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(test_support::StartGuiSession());
    ui::PaintManager::SetResourcePath(ui::FromUtf8(PARVOLO_SKIN_DIR "/skin"));
    win::WNDCLASSW runner_class;
    runner_class.lpfnWndProc = &RunnerProc;
    runner_class.lpszClassName = L"UpdateDialogTestRunner";
    win::RegisterClassW(runner_class);
    runner_ = win::CreateWindowExW(0, L"UpdateDialogTestRunner", L"", 0);
    ASSERT_NE(runner_, nullptr);
  }
  void TearDown() override {
    if (runner_ != nullptr) win::DestroyWindow(runner_);
  }

  void OnUi(std::function<void()> work) { win::SendMessageW(runner_, kRunOnUi, 0, reinterpret_cast<win::LPARAM>(&work)); }

  static fs::path Shot(const char* name) { return fs::path(testing::TempDir()) / name; }

  test_support::ScopedRoot root_;
  win::HWND runner_ = nullptr;
};

TEST_F(UpdateDialogOnScreen, ShowsItsProgressAndAsksBeforeItCloses) {
  auto state = std::make_shared<UpdateTaskState>();
  std::atomic<int> main_started{0};
  CParvoloUpdateDlg dialog(
      state,
      [](std::shared_ptr<UpdateTaskState> s) {
        win::PostMessageW(s->dialog, WM_UPDATE_VERSION, reinterpret_cast<win::WPARAM>(L"1.0.2.0"), 0);
      },
      [&main_started] {
        ++main_started;
        return true;
      });
  int first_text = -1, progress_done = -1, progress_left = -1, question_text = -1;
  bool answered_no = false, dialog_stayed = false, answered_yes = false;
  std::thread person([&] {
    const auto window = test_support::FindWindowByClass(L"ParvoloUpdateDlg");
    if (!window) return;
    // Painted from the moment it appears: the program's name and the notice.
    first_text = test_support::PaintedPixels(*window, Shot("update-first.png"), 72, 52, 288, 40, 0xFFFFFFFF, 10s);

    OnUi([&dialog] {
      auto& pm = dialog.GetPaintManager();
      pm.FindControlAs<ui::Progress>(L"progress")->SetValue(40);
      pm.FindControlAs<ui::Label>(L"percentLabel")->SetText(PercentText(40));
    });
    const fs::path progress = Shot("update-progress.png");
    std::this_thread::sleep_for(300ms);
    test_support::ScreenshotWindow(*window, progress);
    // The bar's done part (20..156) is another colour than its remaining track.
    const std::uint32_t track = test_support::PngPixel(progress, 320, 117);
    progress_done = test_support::CountPixelsUnlike(progress, 24, 112, 120, 10, track);
    progress_left = test_support::CountPixelsUnlike(progress, 200, 112, 120, 10, track);

    // The close button asks first; "否" keeps the dialog, "是" ends it.
    for (const bool yes : {false, true}) {
      std::optional<test_support::XWindowId> box;
      for (int attempt = 0; attempt < 5 && !box; ++attempt) {
        test_support::ClickAt(*window, 358, 18);
        box = test_support::FindWindowByClass(L"CommonMsgBox", 3s);
      }
      if (!box) return;
      if (!yes) {
        question_text = test_support::PaintedPixels(*box, Shot("update-question.png"), 88, 60, 270, 48, 0xFFFFFFFF, 10s);
      }
      bool gone = false;
      for (int attempt = 0; attempt < 5 && !gone; ++attempt) {
        test_support::ClickAt(*box, yes ? 211 : 293, 175);
        gone = test_support::WaitWindowGone(L"CommonMsgBox", 3s);
      }
      if (!gone) return;
      if (yes) {
        answered_yes = test_support::WaitWindowGone(L"ParvoloUpdateDlg");
      } else {
        answered_no = true;
        std::this_thread::sleep_for(300ms);
        dialog_stayed = test_support::FindWindowByClass(L"ParvoloUpdateDlg", 1s).has_value();
      }
    }
  });
  ASSERT_TRUE(dialog.Create());
  std::thread guard([&] {
    person.join();
    // A dialog the person could not end is ended, so that a failure does not hang the test.
    if (!answered_yes) {
      if (const win::HWND box = win::FindWindowW(L"CommonMsgBox", nullptr)) win::PostMessageW(box, win::WM_CLOSE, 0, 0);
      win::PostMessageW(state->dialog, WM_UPDATE_INSTALLER_STARTED, 0, 0);
    }
  });
  dialog.RunMessageLoop();
  guard.join();
  EXPECT_GE(first_text, 40) << Shot("update-first.png");
  EXPECT_GE(progress_done, 600) << Shot("update-progress.png");
  EXPECT_LT(progress_left, 60) << Shot("update-progress.png");
  EXPECT_GE(question_text, 40) << Shot("update-question.png");
  EXPECT_TRUE(answered_no);
  EXPECT_TRUE(dialog_stayed);
  EXPECT_TRUE(answered_yes);
  EXPECT_EQ(main_started, 0);
}

}  // namespace
}  // namespace updater
