// The prerequisites window of the demo game that has some, on a real display against the
// simulator's demo catalogue: the main window opens it for the game, it lists the game's two
// environment products with their sizes, and its install button, clicked with real X input,
// hands them to the download centre, which downloads and installs both; the main window then
// answers that they are installed.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "foundation/main_window_messages.h"
#include "foundation/plinthor_options.h"
#include "foundation/setting_store.h"
#include "games/bit_torrent_engine.h"
#include "games/client_core.h"
#include "games/download_centre.h"
#include "platform/bt/engine.h"
#include "platform/ui/container.h"
#include "platform/ui/paint_manager.h"
#include "platform/ui/window_base.h"
#include "platform/ui/window_impl_base.h"
#include "platform/win/message_queue.h"
#include "platform/win/message_timers.h"
#include "platform/win/paths.h"
#include "platform/win/window_manager.h"
#include "tests/support/download_fixtures.h"
#include "tests/support/gui_session.h"
#include "tests/support/recording_window.h"
#include "tests/support/simulator_endpoints.h"
#include "tests/support/string_libraries.h"
#include "tests/support/wait_until.h"
#include "tests/ui/tools/tool_window_session.h"
#include "tests/ui/main_window_support.h"
#include "tools/platform-sim/demo_catalogue.h"
#include "tools/platform-sim/simulator.h"
#include "ui/tools/modal_popup.h"

namespace client_ui {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_support::PumpUntil;

constexpr int kGame = 20007;
constexpr int kRuntime = 30001;
constexpr int kMediaKit = 30002;

fs::path Shots() {
  const fs::path folder = fs::path(testing::TempDir()) / "parvolo-prerequisites";
  fs::create_directories(folder);
  return folder;
}

// What the prerequisites window shows, read on the UI thread by a timer of its own while the
// window runs modally, for the person's thread.
class WindowReader {
 public:
  struct Seen {
    bool open = false;
    std::wstring title;
    std::vector<std::pair<std::wstring, std::wstring>> rows;  // name, size
    int installX = 0;  // the install button's middle, client coordinates
    int installY = 0;
    ui::Rect list;  // the list's place, client coordinates
  };
  WindowReader() {
    current_ = this;
    ui::SetModalHook([](ui::WindowBase& box) {
      auto* window = dynamic_cast<ui::WindowImplBase*>(&box);
      if (window == nullptr || current_ == nullptr) return;
      current_->window_ = window;
      current_->hwnd_ = window->GetHWND();
      win::SetTimer(current_->hwnd_, kTimer, 40, &WindowReader::Tick);
      current_->Read();
    });
  }
  ~WindowReader() {
    ui::SetModalHook(nullptr);
    current_ = nullptr;
  }
  Seen Get() {
    std::lock_guard lock(mutex_);
    return seen_;
  }
  // Ends the modal run when the person's part went wrong and the window is still open.
  void EndRun() { endRun_ = true; }

 private:
  void Read() {
    Seen seen;
    if (window_ != nullptr && win::IsWindow(hwnd_)) {
      ui::PaintManager& pm = window_->GetPaintManager();
      pm.UpdateLayout();
      seen.open = true;
      if (ui::Control* title = pm.FindControl(L"gamename")) seen.title = title->GetText();
      if (auto* list = pm.FindControlAs<ui::Container>(L"listInstallEnvironmentLayoutUI")) {
        seen.list = list->GetPos();
        for (int i = 0; i < list->GetCount(); ++i) {
          ui::Control* name = ItemOf(list->GetItemAt(i), 0);
          ui::Control* size = ItemOf(list->GetItemAt(i), 1);
          seen.rows.emplace_back(name ? name->GetText() : L"", size ? size->GetText() : L"");
        }
      }
      if (ui::Control* install = pm.FindControl(L"installbtn")) {
        const ui::Rect& r = install->GetPos();
        seen.installX = (r.left + r.right) / 2;
        seen.installY = (r.top + r.bottom) / 2;
      }
    } else {
      window_ = nullptr;
    }
    std::lock_guard lock(mutex_);
    seen_ = std::move(seen);
  }
  static void Tick(win::HWND, win::UINT, win::UINT_PTR, win::DWORD) {
    if (current_ == nullptr) return;
    current_->Read();
    if (current_->endRun_ && current_->window_ != nullptr) win::EndModalLoop(current_->hwnd_, 0);
  }

  static constexpr win::UINT_PTR kTimer = 0x7E58;
  static inline WindowReader* current_ = nullptr;
  std::atomic<bool> endRun_{false};
  ui::WindowImplBase* window_ = nullptr;
  win::HWND hwnd_ = nullptr;
  std::mutex mutex_;
  Seen seen_;
};

class PrerequisitesWindowOnScreen : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(test_support::StartToolWindowSession(simulator_));
    ASSERT_TRUE(demo_.Publish(simulator_, platform_sim::PrerequisiteDemoGames())) << demo_.error();
    foundation::DownloadSetting download = foundation::SettingStore::Instance().Download();
    download.downloadPath = downloads_.windows + L"\\";
    foundation::SettingStore::Instance().SaveDownload(download);
    ASSERT_TRUE(games::StartBitTorrentEngine(bt::LoopbackSettings("127.0.0.7")));
  }
  void TearDown() override {
    bt::Shutdown();
    test_support::StopSimulatedServices(simulator_);
  }

  // The main window's answer to a page's is_environment_installed.
  static bool AnswersInstalled(CBoxMainWindow& window, int id) {
    bool installed = false;
    win::SendMessageW(window.GetHWND(), foundation::WM_QUERY_ENVIRONMENT_INSTALLED,
                      reinterpret_cast<win::WPARAM>(&installed), id);
    return installed;
  }

  platform_sim::Simulator simulator_;
  platform_sim::DemoCatalogue demo_{fs::path(std::getenv("PARVOLO_ROOT")) / "packages",
                                    {.setup = PARVOLO_DEMO_SETUP, .game = PARVOLO_DEMO_GAME}};
  test_support::TestFolder downloads_{L"Downloads"};
};

TEST_F(PrerequisitesWindowOnScreen, ListsTheDemoGamesPrerequisitesAndInstallsThemThroughTheDownloadCentre) {
  // The process's registry, which the prerequisites window reads.
  games::ClientCoreSetup setup;
  games::ClientCore core(foundation::MakePlinthorOptions(), setup);
  core.Init();
  ASSERT_NE(core.Registry().FindGame(kGame), nullptr);
  {
    CBoxMainWindow window(&core, std::make_unique<RecordingPages>(std::make_shared<RecordingPages::Record>()),
                          RecordingServices(std::make_shared<ServiceRecord>()));
    ASSERT_NE(window.CreateMainWindow(), nullptr);
    win::ShowWindow(window.GetHWND(), win::SW_SHOW);
    // The prerequisite records come on a worker once the window is attached.
    ASSERT_TRUE(PumpUntil(
        [&] {
          auto lock = core.Registry().Lock();
          return core.Registry().environments().count(kRuntime) != 0 &&
                 core.Registry().environments().count(kMediaKit) != 0;
        },
        120s))
        << "the prerequisite records did not come";
    EXPECT_FALSE(AnswersInstalled(window, kRuntime));
    EXPECT_FALSE(AnswersInstalled(window, kMediaKit));

    WindowReader reader;
    WindowReader::Seen shown;
    std::thread person([&] {
      const auto box = test_support::FindWindowByClass(L"InstallEnvironment", 120s);
      if (box && test_support::WaitUntil([&] { return reader.Get().rows.size() == 2; }, 120s)) {
        shown = reader.Get();
        // The two rows' texts painted in the list.
        const ui::Rect& r = shown.list;
        EXPECT_GE(test_support::PaintedPixels(*box, Shots() / "prerequisites.png", r.left, r.top, r.Width(), r.Height(),
                                              0xFFF8FAFC, 120s, 100),
                  100);
        EXPECT_TRUE(test_support::ClickAt(*box, shown.installX, shown.installY));
        EXPECT_TRUE(test_support::WaitWindowGone(L"InstallEnvironment", 120s));
      }
      EXPECT_TRUE(box) << "the prerequisites window did not show";
      reader.EndRun();  // ends the run when the window is still open
    });
    // Modal until the window closes; then the chosen prerequisites go to the download centre.
    win::SendMessageW(window.GetHWND(), foundation::WM_SHOW_PREREQUISITES, kGame, 0);
    person.join();

    EXPECT_EQ(shown.title, L"《符文工坊》  需要以下环境才能够顺利运行");
    ASSERT_EQ(shown.rows.size(), 2u);
    for (const auto& [row, id, name] : {std::tuple{0, kRuntime, L"帕沃洛运行库"}, std::tuple{1, kMediaKit, L"演示媒体组件"}}) {
      SCOPED_TRACE(id);
      int size = 0;
      {
        auto lock = core.Registry().Lock();
        size = core.Registry().environments().at(id).gameSize;
      }
      EXPECT_GT(size, 0);
      EXPECT_EQ(shown.rows[static_cast<std::size_t>(row)],
                std::make_pair(std::wstring(name), std::to_wstring(size)));
    }
    // Both go to the download centre as environment products, downloaded and installed by
    // their own setups.
    ASSERT_TRUE(PumpUntil([&] { return AnswersInstalled(window, kRuntime) && AnswersInstalled(window, kMediaKit); },
                          120s))
        << "the prerequisites were not installed";
    EXPECT_TRUE(fs::exists(*win::ToHostPath(L"C:\\Runtimes\\ParvoloRuntime\\ParvoloRuntime.dat")));
    EXPECT_TRUE(fs::exists(*win::ToHostPath(L"C:\\Runtimes\\DemoMediaKit\\DemoMediaKit.dat")));
    EXPECT_EQ(core.Centre()->GetTaskState("e_30001"), games::kTaskStateFinished);
    EXPECT_EQ(core.Centre()->GetTaskState("e_30002"), games::kTaskStateFinished);
    window.WaitForWorkers();
  }
  core.Shutdown();
}

}  // namespace
}  // namespace client_ui
