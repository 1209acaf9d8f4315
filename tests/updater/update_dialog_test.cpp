// The update dialog, headless: its texts, what each of its messages does, and the close
// question. A stand-in worker sends it messages from another thread, as the real one does.
#include "updater/update_dialog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/ui/attribute_text.h"
#include "platform/win/message_queue.h"
#include "platform/win/window_manager.h"
#include "tests/support/scoped_root.h"
#include "tests/support/script_files.h"
#include "tests/support/wait_until.h"
#include "foundation/text_conversions.h"
#include "tools/platform-sim/simulator.h"
#include "updater/update_cache.h"
#include "updater/update_download.h"
#include "updater/update_messages.h"

namespace updater {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_support::WaitUntil;
using Worker = std::function<void(win::HWND)>;

class UpdateDialogTest : public testing::Test {
 protected:
  void SetUp() override { ui::PaintManager::SetResourcePath(ui::FromUtf8(PARVOLO_SKIN_DIR "/skin")); }
  void TearDown() override {
    ui::SetModalHook(nullptr);
    if (worker_.joinable()) worker_.join();
  }

  // Runs the dialog with `worker` in the worker's place until the dialog ends.
  void Run(Worker worker) {
    CParvoloUpdateDlg dialog(
        state_,
        [this, worker](std::shared_ptr<UpdateTaskState> state) {
          worker_ = std::thread([worker, hwnd = state->dialog] { worker(hwnd); });
        },
        [this] {
          ++main_started_;
          return true;
        });
    ASSERT_TRUE(dialog.Create());
    dialog_ = &dialog;
    dialog.RunMessageLoop();
    dialog_ = nullptr;
  }

  std::wstring Text(const wchar_t* name) const {
    return dialog_->GetPaintManager().FindControl(name)->GetText();
  }

  // Answers the close question with the button named.
  void AnswerQuestion(const wchar_t* button) {
    ui::SetModalHook([this, button](ui::WindowBase& window) {
      auto& box = dynamic_cast<ui::WindowImplBase&>(window);
      ui::PaintManager& pm = box.GetPaintManager();
      pm.UpdateLayout();
      questions_.push_back(pm.FindControl(L"messageLabel")->GetText());
      box_ = window.GetHWND();
      const ui::Rect& r = pm.FindControl(button)->GetPos();
      const auto point = ui::MakePointParam((r.left + r.right) / 2, (r.top + r.bottom) / 2);
      win::PostMessageW(window.GetHWND(), ui::WM_MOUSEMOVE, 0, point);
      win::PostMessageW(window.GetHWND(), ui::WM_LBUTTONDOWN, 1, point);
      win::PostMessageW(window.GetHWND(), ui::WM_LBUTTONUP, 0, point);
    });
  }

  test_support::ScopedRoot root_;
  std::shared_ptr<UpdateTaskState> state_ = std::make_shared<UpdateTaskState>();
  std::thread worker_;
  CParvoloUpdateDlg* dialog_ = nullptr;
  std::atomic<int> main_started_{0};
  std::vector<std::wstring> questions_;
  std::atomic<win::HWND> box_{nullptr};
};

TEST_F(UpdateDialogTest, EachEndingMessageStartsTheMainProgramOrNot) {
  const struct {
    win::UINT message;
    int main_started;
  } cases[] = {{WM_UPDATE_NOT_NEEDED, 1}, {WM_UPDATE_FAILED, 1}, {WM_UPDATE_INSTALLER_STARTED, 0}};
  for (const auto& c : cases) {
    main_started_ = 0;
    Run([&](win::HWND hwnd) {
      win::SendMessageW(hwnd, c.message, 0, 0);
      // A second ending message reaches a dialog that has ended: nothing more happens.
      win::PostMessageW(hwnd, WM_UPDATE_FAILED, 0, 0);
    });
    worker_.join();
    EXPECT_EQ(main_started_, c.main_started) << c.message;
  }
}

TEST_F(UpdateDialogTest, TheLabelsReadAsTheUserSeesThem) {
  ui::SetModalHook(nullptr);
  CParvoloUpdateDlg dialog(state_, [](std::shared_ptr<UpdateTaskState>) {}, [] { return true; });
  ASSERT_TRUE(dialog.Create());
  auto& pm = dialog.GetPaintManager();
  EXPECT_EQ(pm.FindControl(L"captionLabel")->GetText(), L"帕沃洛游戏盒子");
  EXPECT_EQ(pm.FindControl(L"programLabel")->GetText(), L"帕沃洛游戏盒子更新程序");
  EXPECT_EQ(pm.FindControl(L"noticeLabel")->GetText(), L"客户端正在更新，请稍候");
  EXPECT_EQ(pm.FindControl(L"versionLabel")->GetText(), L"Ver");
  win::SendMessageW(dialog.GetHWND(), WM_UPDATE_VERSION, reinterpret_cast<win::WPARAM>(L"1.0.2.0"), 0);
  EXPECT_EQ(pm.FindControl(L"versionLabel")->GetText(), L"1.0.2.0");
  auto* progress = pm.FindControlAs<ui::Progress>(L"progress");
  ASSERT_NE(progress, nullptr);
  EXPECT_EQ(progress->GetMinValue(), 0);
  EXPECT_EQ(progress->GetMaxValue(), 100);
  EXPECT_EQ(progress->GetValue(), 0);
  // The timer without a download shows 00%.
  win::SendMessageW(dialog.GetHWND(), win::WM_TIMER, TIMER_DOWNLOAD_PROGRESS, 0);
  EXPECT_EQ(pm.FindControl(L"percentLabel")->GetText(), L"00%");
  progress->SetValue(7);
  pm.FindControl(L"percentLabel")->SetText(PercentText(7));
  const auto png = root_.path() / "update_dialog.png";
  EXPECT_TRUE(dialog.RenderToPng(png));
  EXPECT_GT(std::filesystem::file_size(png), 1000u);
}

TEST_F(UpdateDialogTest, CloseAskedYesEndsWithoutTheMainProgram) {
  AnswerQuestion(L"okButton");
  Run([](win::HWND hwnd) { win::PostMessageW(hwnd, win::WM_CLOSE, 0, 0); });
  ASSERT_EQ(questions_.size(), 1u);
  EXPECT_EQ(questions_[0], kSkipUpdateQuestion);
  EXPECT_EQ(main_started_, 0);
}

TEST_F(UpdateDialogTest, CloseAskedNoCarriesOnUntilTheDownloadHasEnded) {
  AnswerQuestion(L"cancleButton");
  Run([this](win::HWND hwnd) {
    win::PostMessageW(hwnd, win::WM_CLOSE, 0, 0);
    // The dialog still runs after the answer: it handles what comes next.
    ASSERT_TRUE(WaitUntil([&] { return box_ != nullptr && !win::IsWindow(box_); }));
    win::SendMessageW(hwnd, WM_UPDATE_FAILED, 0, 0);
  });
  EXPECT_EQ(questions_.size(), 1u);
  EXPECT_EQ(main_started_, 1);

  // After the download has ended, No starts the main program and ends.
  questions_.clear();
  main_started_ = 0;
  worker_.join();
  state_->download_finished = true;
  Run([](win::HWND hwnd) { win::PostMessageW(hwnd, win::WM_CLOSE, 0, 0); });
  EXPECT_EQ(questions_.size(), 1u);
  EXPECT_EQ(main_started_, 1);
}

// The close question during a real download, answered No: the download goes on where it
// was, finishes, and the checked installer starts.
TEST_F(UpdateDialogTest, CloseAskedNoDuringTheDownloadCarriesItOn) {
  platform_sim::Simulator sim;
  ASSERT_TRUE(sim.Start());
  const std::string installer = test_support::ReadFile(PARVOLO_CLIENT_SETUP);
  const fs::path packages = root_.path() / "packages";
  fs::create_directories(packages);
  test_support::WriteFile(packages / "ParvoloSetup.exe", installer);
  sim.ServePackages(packages);
  // The first answer stops halfway (the installer's size depends on the build); the
  // question comes meanwhile.
  const std::size_t cut = installer.size() / 2;
  ASSERT_GT(cut, 0u);
  platform_sim::ScriptedReply slow;
  slow.delivery = platform_sim::Delivery::PartialThenStall;
  slow.body = installer;
  slow.partial_bytes = cut;
  slow.stall = 20s;
  sim.Script(platform_sim::Route{platform_sim::kPackageService, "/ParvoloSetup.exe"}, slow);
  state_->info.version = foundation::Utf8ToWide(PARVOLO_CLIENT_SETUP_VERSION);
  const std::string url = sim.PackageUrl() + "ParvoloSetup.exe";

  AnswerQuestion(L"cancleButton");
  Run([&](win::HWND hwnd) {
    state_->downloader =
        StartUpdateDownload(url, foundation::WideToAnsi(GetUpdateCacheFolder()), httpdl::Limits{});
    ASSERT_NE(state_->downloader, nullptr);
    // The dialog is closed whatever the wait gave, so that a failure cannot hang the test.
    EXPECT_TRUE(WaitUntil([&] {
      return state_->downloader->GetDownloadedSize() >= static_cast<std::int64_t>(cut);
    }));
    win::SendMessageW(hwnd, WM_UPDATE_DOWNLOADING, 0, 0);
    win::PostMessageW(hwnd, win::WM_CLOSE, 0, 0);
  });
  EXPECT_EQ(questions_.size(), 1u);
  EXPECT_EQ(main_started_, 0);
  const fs::path record = root_.path() / "client-setup.log";
  // The installer may still be writing its record when the file appears.
  EXPECT_TRUE(WaitUntil([&] { return fs::exists(record) && test_support::ReadFile(record).rfind("ran in ", 0) == 0; }))
      << (fs::exists(record) ? test_support::ReadFile(record) : std::string("no record"));
  // The rest came with a range request after the stop.
  const auto requests = sim.RequestsTo(platform_sim::Route{platform_sim::kPackageService, "/ParvoloSetup.exe"});
  ASSERT_EQ(requests.size(), 2u);
  sim.Stop();
}

TEST_F(UpdateDialogTest, EscapeEndsWithoutTheQuestion) {
  AnswerQuestion(L"okButton");
  Run([](win::HWND hwnd) { win::PostMessageW(hwnd, ui::WM_KEYDOWN, ui::VK_ESCAPE, 0); });
  EXPECT_TRUE(questions_.empty());
  EXPECT_EQ(main_started_, 0);
}

}  // namespace
}  // namespace updater
