// The tool windows on a real display, used as a person uses them: the download centre opens
// its settings window, which changes the download folder through the folder dialog; the
// feedback window refuses an empty text. Input is real X input;
// what the windows show is read on the UI thread and from screenshots.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "foundation/plinthor_options.h"
#include "foundation/setting_store.h"
#include "foundation/text_conversions.h"
#include "games/bit_torrent_engine.h"
#include "games/client_core.h"
#include "platform/bt/engine.h"
#include "platform/ui/attribute_text.h"
#include "platform/ui/button.h"
#include "platform/ui/paint_manager.h"
#include "platform/ui/window_base.h"
#include "platform/win/message_queue.h"
#include "platform/win/message_timers.h"
#include "platform/win/window_manager.h"
#include "tests/support/gui_session.h"
#include "tests/support/http_file_server.h"
#include "tests/support/recording_window.h"
#include "tests/support/script_files.h"
#include "tests/support/simulator_endpoints.h"
#include "tests/support/string_libraries.h"
#include "tests/support/wait_until.h"
#include "tests/ui/tools/tool_window_session.h"
#include "tools/platform-sim/demo_catalogue.h"
#include "tools/platform-sim/families/catalogue_family.h"
#include "tools/platform-sim/simulator.h"
#include "ui/tools/download_centre_windows.h"
#include "ui/tools/feedback_wnd.h"
#include "ui/tools/modal_popup.h"
#include "ui/tools/setting_window.h"

namespace client_ui {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kFirstGame = 20061;
constexpr int kSecondGame = 20062;
constexpr int kSlowGame = 20063;
constexpr std::size_t kSlowBytesPerSecond = 200 * 1024;  // the package takes some seconds
constexpr std::size_t kPayloadBytes = 3u << 20;
constexpr int kSpeedLimitKb = 512;  // the download takes some seconds to watch
constexpr auto kSourceStallBound = std::chrono::seconds(2);

fs::path ShotFolder() {
  const fs::path folder = fs::path(testing::TempDir()) / "parvolo-tool-windows";
  fs::create_directories(folder);
  return folder;
}

// What the windows show, copied on the UI thread for the person's thread.
struct Seen {
  std::map<std::wstring, ui::Rect> rects;  // "<window class>/<control>" in client coordinates
  std::map<std::wstring, std::wstring> texts;
  std::map<std::wstring, bool> flags;
  win::HWND frame = nullptr;  // the open windows, for closing what a failed step left open
  win::HWND settings = nullptr;
};

class Screen {
 public:
  void Put(Seen seen) {
    std::lock_guard lock(mutex_);
    seen_ = std::move(seen);
  }
  Seen Get() const {
    std::lock_guard lock(mutex_);
    return seen_;
  }
  std::wstring Text(const std::wstring& key) const {
    const Seen seen = Get();
    const auto it = seen.texts.find(key);
    return it == seen.texts.end() ? std::wstring() : it->second;
  }
  bool Flag(const std::wstring& key) const {
    const Seen seen = Get();
    const auto it = seen.flags.find(key);
    return it != seen.flags.end() && it->second;
  }
  bool WaitText(const std::wstring& key, const std::function<bool(const std::wstring&)>& good,
                std::chrono::milliseconds timeout = 30s) const {
    return test_support::WaitUntil([&] { return good(Text(key)); }, timeout);
  }
  bool WaitFlag(const std::wstring& key, bool value, std::chrono::milliseconds timeout = 30s) const {
    return test_support::WaitUntil([&] { return Flag(key) == value; }, timeout);
  }
  // A real click at the centre of a control of an on-screen window.
  bool Click(test_support::XWindowId window, const std::wstring& key) const {
    const Seen seen = Get();
    const auto it = seen.rects.find(key);
    if (it == seen.rects.end()) return false;
    const ui::Rect& r = it->second;
    return test_support::ClickAt(window, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }
  // Clicks until `done` holds: a press that comes before the window takes input is lost.
  bool ClickUntil(test_support::XWindowId window, const std::wstring& key, const std::function<bool()>& done) const {
    for (int attempt = 0; attempt < 3; ++attempt) {
      if (!Click(window, key)) return false;
      if (test_support::WaitUntil(done, 10s)) return true;
    }
    return false;
  }

 private:
  mutable std::mutex mutex_;
  Seen seen_;
};

// A loaded machine takes its time to make and map a window; a bound only ends a failed run.
constexpr auto kWindowPatience = 120s;

// Runs the tick of the fixture on the UI thread.
std::function<void()>* currentTick = nullptr;
void OnTick(win::HWND, win::UINT, win::UINT_PTR, win::DWORD) {
  if (currentTick != nullptr) (*currentTick)();
}

class ToolWindowsOnScreen : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(test_support::StartToolWindowSession(simulator_));
    const platform_sim::DemoGame first{.id = kFirstGame, .product_name = "StarVoyage",
                                       .game_name = "星海远航", .payload_bytes = kPayloadBytes,
                                       .run_seconds = 30};
    const platform_sim::DemoGame second{.id = kSecondGame, .product_name = "PixelRacer",
                                        .game_name = "像素赛车", .payload_bytes = kPayloadBytes,
                                        .run_seconds = 30};
    ASSERT_TRUE(demo_.Publish(simulator_, {first, second})) << demo_.error();
    // One more game whose package comes from a seed of the test's own, at a walking pace.
    const platform_sim::DemoGame slow{.id = kSlowGame, .product_name = "SlowRunner",
                                      .game_name = "慢跑者", .payload_bytes = 1u << 20,
                                      .run_seconds = 30};
    ASSERT_TRUE(demo_.Add(slow, slowSeed_.Url("/"))) << demo_.error();
    ServeSlowly(demo_.folder());
    simulator_.Family<platform_sim::CatalogueFamily>()->AddGame(demo_.packages().back().entry);
    foundation::DownloadSetting download = foundation::SettingStore::Instance().Download();
    download.downloadPath = downloads_.windows + L"\\";
    download.isSpeedLimit = true;
    download.speedLimit = kSpeedLimitKb;
    foundation::SettingStore::Instance().SaveDownload(download);
    ASSERT_TRUE(games::StartBitTorrentEngine(bt::LoopbackSettings("127.0.0.6")));

    games::ClientCoreSetup setup;
    setup.centreWindows = &windows_;
    setup.sourceStallBound = kSourceStallBound;
    core_ = std::make_unique<games::ClientCore>(foundation::MakePlinthorOptions(), std::move(setup));
    core_->Init();
    ASSERT_TRUE(core_->InitFinished());
    windows_.Attach(core_->Centre().get(), core_->Management().get());
    core_->ApplyDownloadSpeedLimit();
    // The main window's part of adding a game to the download centre.
    core_->AttachMainWindow(main_.hwnd);
    main_.onMessage = [this](const test_support::Received& got) {
      if (got.message == games::WM_DOWNLOAD_RECORD_READY)
        core_->OnDownloadRecordReady(static_cast<int>(got.wparam), static_cast<int>(got.lparam));
    };

    ui::SetModalHook([this](ui::WindowBase& window) {
      win::HWND none = nullptr;
      firstModal_.compare_exchange_strong(none, window.GetHWND());
      if (auto* settings = dynamic_cast<CSettingWindow*>(&window)) {
        settings_ = settings;
        settingsHwnd_ = settings->GetHWND();
      } else if (auto* feedback = dynamic_cast<CFeedBackWnd*>(&window)) {
        feedback_ = feedback;
        feedbackHwnd_ = feedback->GetHWND();
      }
    });
    tick_ = [this] { Tick(); };
    currentTick = &tick_;
    tickTimer_ = win::SetTimer(nullptr, 0, 100, &OnTick);
  }
  void TearDown() override {
    if (tickTimer_ != 0) win::KillTimer(nullptr, tickTimer_);
    currentTick = nullptr;
    ui::SetModalHook(nullptr);
    core_.reset();
    bt::Shutdown();
    test_support::StopSimulatedServices(simulator_);
  }

  // The demo folder at the test's seed: the packages' files trickle, as far as the seed lets
  // them go (nothing at first), the rest comes at once.
  void ServeSlowly(const fs::path& folder) {
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      if (!entry.is_regular_file()) continue;
      test_support::HttpFileServer::File file;
      file.bytes = test_support::ReadFile(entry.path());
      const std::string path = "/" + fs::relative(entry.path(), folder).generic_string();
      if (entry.path().extension() != ".torrent" && path.rfind("/images/", 0) != 0) {
        file.bytes_per_second = kSlowBytesPerSecond;
        file.held = true;
      }
      slowSeed_.Serve(path, std::move(file));
    }
  }

  // Every 100 ms on the UI thread: the downloads polled once a second, then what the open
  // windows show.
  void Tick() {
    if (++ticks_ % 10 == 0) core_->PollDownloads();
    Seen seen;
    if (CDownloadCenterFrame* frame = windows_.Frame(); frame != nullptr && win::IsWindow(frame->GetHWND())) {
      SeeFrame(*frame, seen);
    }
    if (settings_ != nullptr && win::IsWindow(settingsHwnd_)) {
      SeeWindow(*settings_, L"SettingWindow", seen,
                {L"checkContent", L"saveButton", L"bagContent", L"downloadSetContent", L"limitingEdit"});
      seen.settings = settingsHwnd_;
      const ui::Control* limit = settings_->GetPaintManager().FindControl(L"limitingEdit");
      seen.flags[L"SettingWindow/limitFocused"] = limit != nullptr && limit->IsFocused();
      // Disabled while the folder dialog is open over it.
      seen.flags[L"SettingWindow/enabled"] = win::IsWindowEnabled(settingsHwnd_);
    }
    if (feedback_ != nullptr && win::IsWindow(feedbackHwnd_)) {
      SeeWindow(*feedback_, L"FeedBackWnd", seen, {L"submitText", L"inputPormpt", L"close", L"feedEdit"});
      const ui::Control* edit = feedback_->GetPaintManager().FindControl(L"feedEdit");
      seen.flags[L"FeedBackWnd/feedEditFocused"] = edit != nullptr && edit->IsFocused();
    }
    screen_.Put(std::move(seen));
  }
  static void SeeWindow(ui::WindowImplBase& window, const std::wstring& prefix, Seen& seen,
                        std::initializer_list<const wchar_t*> names) {
    ui::PaintManager& pm = window.GetPaintManager();
    for (const wchar_t* name : names) {
      ui::Control* control = pm.FindControl(name);
      if (control == nullptr) continue;
      const std::wstring key = prefix + L"/" + name;
      seen.rects[key] = control->GetPos();
      seen.texts[key] = control->GetText();
      seen.flags[key] = control->IsVisible();
    }
  }
  static void SeeFrame(CDownloadCenterFrame& frame, Seen& seen) {
    seen.frame = frame.GetHWND();
    SeeWindow(frame, L"DownloadCenterFrame", seen,
              {L"closeButton", L"downloadSet", L"downloadingOption", L"downloadCompleteOption"});
    auto* completed = frame.GetPaintManager().FindControlAs<ui::Option>(L"downloadCompleteOption");
    seen.flags[L"completedTab"] = completed != nullptr && completed->IsSelected();
    CDownloadContainer* row = frame.Layout() == nullptr ? nullptr : frame.Layout()->RowAt(0);
    seen.flags[L"row"] = row != nullptr;
    if (row == nullptr) return;
    auto item = [&](int index, int sub) { return ItemOf(row->GetItemAt(index), sub); };
    if (ui::Control* sizes = item(5, 0)) seen.texts[L"row/progress"] = sizes->GetText();
    if (ui::Control* speed = item(5, 1)) seen.texts[L"row/speed"] = speed->GetText();
    if (ui::Control* state = item(5, 2)) seen.texts[L"row/state"] = state->GetText();
    if (ui::Control* installing = item(8, 0)) seen.flags[L"row/installing"] = installing->IsVisible();
    // Where the reinstall button is once it is shown and laid out (the layout comes with the
    // next paint, after the change that shows it).
    if (ui::Control* reinstall = item(8, 1);
        reinstall != nullptr && reinstall->IsVisible() && !frame.GetPaintManager().IsUpdateNeeded()) {
      seen.rects[L"row/reinstall"] = reinstall->GetPos();
    }
    if (ui::Control* done = item(7, 0); done != nullptr && done->IsVisible()) {
      seen.texts[L"row/completedSize"] = done->GetText();
    }
    if (ui::Control* vip = row->GetItemAt(kRowVipLoad)) {
      seen.rects[L"row/vipload"] = vip->GetPos();
      seen.flags[L"row/vipShown"] = vip->IsVisible();
      seen.flags[L"row/vipEnabled"] = vip->IsEnabled();
    }
    if (ui::Control* row0 = row; row0 != nullptr) seen.rects[L"row"] = row0->GetPos();
    if (auto* status = dynamic_cast<ui::Button*>(item(6, 0))) {
      seen.rects[L"row/status"] = status->GetPos();
      seen.texts[L"row/statusImage"] = status->GetNormalImage();
    }
  }

  // Opens the download centre over the stand-in main window; `person` acts meanwhile.
  void WithDownloadCentre(const std::function<void(test_support::XWindowId)>& person) {
    std::thread acting([&] {
      // Made on the UI thread first, then mapped on the display.
      const bool made = test_support::WaitUntil([&] { return screen_.Get().frame != nullptr; }, kWindowPatience);
      const auto frame = made ? test_support::FindWindowByClass(L"DownloadCenterFrame", kWindowPatience) : std::nullopt;
      EXPECT_TRUE(frame);
      if (frame) person(*frame);
      // Whatever a failed step left open is closed (the settings window takes its folder
      // dialog with it), so that the window's loop ends.
      if (!test_support::WaitWindowGone(L"DownloadCenterFrame", 1s)) {
        const Seen seen = screen_.Get();
        if (seen.settings != nullptr) win::PostMessageW(seen.settings, win::WM_CLOSE, 0, 0);
        if (seen.frame != nullptr) win::PostMessageW(seen.frame, win::WM_CLOSE, 0, 0);
      }
    });
    core_->Centre()->ShowWindow(main_.hwnd);
    acting.join();
  }

  test_support::HttpFileServer slowSeed_;
  platform_sim::Simulator simulator_;
  platform_sim::DemoCatalogue demo_{fs::path(std::getenv("PARVOLO_ROOT")) / "packages",
                                    {.setup = PARVOLO_DEMO_SETUP, .game = PARVOLO_DEMO_GAME}};
  test_support::TestFolder downloads_{L"Downloads"};
  test_support::RecordingWindow main_;
  DownloadCentreWindows windows_;
  std::unique_ptr<games::ClientCore> core_;
  Screen screen_;
  std::function<void()> tick_;
  win::UINT_PTR tickTimer_ = 0;
  int ticks_ = 0;
  std::atomic<win::HWND> firstModal_{nullptr};  // closed by message when a failed step left it
  CSettingWindow* settings_ = nullptr;
  win::HWND settingsHwnd_ = nullptr;
  CFeedBackWnd* feedback_ = nullptr;
  win::HWND feedbackHwnd_ = nullptr;
};

TEST_F(ToolWindowsOnScreen, TheSettingsWindowOfTheDownloadCentreChangesTheDownloadFolderThroughTheFolderDialog) {
  const test_support::TestFolder chosen{L"GameDownloads"};
  // A game downloaded into the folder of before.
  core_->AddToDownloadCentre(kFirstGame, games::kProductGame);
  // The task is made by the core's worker.
  std::shared_ptr<games::DownloadTaskInfo> first;
  test_support::PumpUntil([&] { return (first = core_->FindTaskOfGame(kFirstGame)) != nullptr; }, 20s);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->downloadFolder, downloads_.windows + L"\\");
  WithDownloadCentre([&](test_support::XWindowId frame) {
    ASSERT_TRUE(screen_.WaitFlag(L"DownloadCenterFrame/downloadSet", true));
    ASSERT_TRUE(screen_.ClickUntil(frame, L"DownloadCenterFrame/downloadSet",
                                   [&] { return screen_.Flag(L"SettingWindow/downloadSetContent"); }));
    const auto settings = test_support::FindWindowByClass(L"SettingWindow", kWindowPatience);
    ASSERT_TRUE(settings);
    ASSERT_TRUE(screen_.WaitFlag(L"SettingWindow/downloadSetContent", true));
    const std::wstring expected = chosen.windows + L"\\";
    auto chosenShown = [&] { return screen_.Text(L"SettingWindow/bagContent") == expected; };
    // The folder dialog: the path typed into its location field, as a person may. A key
    // that comes before the dialog takes input is lost; the dialog is then opened again.
    for (int attempt = 0; attempt < 3 && !chosenShown(); ++attempt) {
      ASSERT_TRUE(screen_.WaitFlag(L"SettingWindow/enabled", true, kWindowPatience));
      // The click is taken once the dialog is open over the settings window.
      ASSERT_TRUE(screen_.ClickUntil(*settings, L"SettingWindow/checkContent",
                                     [&] { return !screen_.Flag(L"SettingWindow/enabled"); }));
      const auto dialog = test_support::FindWindowByTitle(L"安装包存储目录", kWindowPatience);
      ASSERT_TRUE(dialog);
      std::this_thread::sleep_for(500ms);
      ASSERT_TRUE(test_support::ScreenshotWindow(*dialog, ShotFolder() / "settings-folder-dialog.png"));
      ASSERT_TRUE(test_support::PressKeys(*dialog, "ctrl+l"));
      ASSERT_TRUE(test_support::TypeText(*dialog, chosen.host.string()));
      std::this_thread::sleep_for(500ms);
      ASSERT_TRUE(test_support::ScreenshotWindow(*dialog, ShotFolder() / "settings-folder-typed.png"));
      // The first Return may only take the location field's completion.
      for (int press = 0; press < 3 && !chosenShown() && !screen_.Flag(L"SettingWindow/enabled"); ++press) {
        test_support::PressKeys(*dialog, "Return");
        screen_.WaitText(L"SettingWindow/bagContent", [&](const std::wstring& t) { return t == expected; }, 5s);
      }
      if (!chosenShown() && !screen_.Flag(L"SettingWindow/enabled")) test_support::PressKeys(*dialog, "Escape");
    }
    ASSERT_TRUE(chosenShown()) << foundation::WideToUtf8(screen_.Text(L"SettingWindow/bagContent"));
    std::this_thread::sleep_for(300ms);
    ASSERT_TRUE(test_support::ScreenshotWindow(*settings, ShotFolder() / "settings-folder-chosen.png"));
    // The first press after the folder dialog closed may come before the window takes input.
    ASSERT_TRUE(screen_.ClickUntil(*settings, L"SettingWindow/saveButton",
                                   [&] { return screen_.Get().settings == nullptr; }));
    EXPECT_TRUE(test_support::WaitWindowGone(L"SettingWindow", kWindowPatience));
    ASSERT_TRUE(screen_.ClickUntil(frame, L"DownloadCenterFrame/closeButton",
                                   [&] { return !test_support::FindWindowByClass(L"DownloadCenterFrame", 0ms); }));
  });
  // The download folder the core reads for the next download.
  EXPECT_EQ(foundation::SettingStore::Instance().Download().downloadPath, chosen.windows + L"\\");

  // The next game added downloads into the new folder.
  core_->AddToDownloadCentre(kSecondGame, games::kProductGame);
  std::shared_ptr<games::DownloadTaskInfo> task;
  test_support::PumpUntil([&] { return (task = core_->FindTaskOfGame(kSecondGame)) != nullptr; }, 20s);
  ASSERT_NE(task, nullptr);
  EXPECT_EQ(task->downloadFolder, chosen.windows + L"\\");
  const fs::path landed = chosen.host / "PixelRacer" / "PixelRacer.dat";
  EXPECT_TRUE(test_support::PumpUntil([&] {
    std::error_code error;
    return fs::file_size(landed, error) == kPayloadBytes;
  }, 60s));
  EXPECT_FALSE(fs::exists(downloads_.host / "PixelRacer"));
}

TEST_F(ToolWindowsOnScreen, EnterInTheSettingsWindowSavesWhatWasTyped) {
  WithDownloadCentre([&](test_support::XWindowId frame) {
    ASSERT_TRUE(screen_.WaitFlag(L"DownloadCenterFrame/downloadSet", true));
    ASSERT_TRUE(screen_.ClickUntil(frame, L"DownloadCenterFrame/downloadSet",
                                   [&] { return screen_.Flag(L"SettingWindow/downloadSetContent"); }));
    const auto settings = test_support::FindWindowByClass(L"SettingWindow", kWindowPatience);
    ASSERT_TRUE(settings);
    ASSERT_TRUE(screen_.WaitFlag(L"SettingWindow/downloadSetContent", true));
    // The speed limit's box: clicked, its text replaced, then Enter.
    ASSERT_TRUE(screen_.ClickUntil(*settings, L"SettingWindow/limitingEdit",
                                   [&] { return screen_.Flag(L"SettingWindow/limitFocused"); }));
    ASSERT_TRUE(test_support::PressKeys(*settings, "ctrl+a"));
    ASSERT_TRUE(test_support::TypeText(*settings, "300"));
    ASSERT_TRUE(screen_.WaitText(L"SettingWindow/limitingEdit", [](const std::wstring& t) { return t == L"300"; }));
    ASSERT_TRUE(test_support::ScreenshotWindow(*settings, ShotFolder() / "settings-limit-typed.png"));
    ASSERT_TRUE(test_support::PressKeys(*settings, "Return"));
    EXPECT_TRUE(test_support::WaitWindowGone(L"SettingWindow", kWindowPatience));
    ASSERT_TRUE(screen_.ClickUntil(frame, L"DownloadCenterFrame/closeButton",
                                   [&] { return !test_support::FindWindowByClass(L"DownloadCenterFrame", 0ms); }));
  });
  EXPECT_EQ(foundation::SettingStore::Instance().Download().speedLimit, 300);
}

// The package's only source sends nothing: after the bound the row says that the download
// waits for its source, and why; once data comes it says 下载中 again.
TEST_F(ToolWindowsOnScreen, ADownloadWithoutDataWaitsForItsSourceAndGoesOnWhenDataComes) {
  core_->AddToDownloadCentre(kSlowGame, games::kProductGame);
  ASSERT_TRUE(test_support::PumpUntil([&] { return core_->FindTaskOfGame(kSlowGame) != nullptr; }, 20s));
  auto waitingText = [](const std::wstring& t) { return t.rfind(L"等待下载源：", 0) == 0 && t.size() > 6; };
  bool waited = false, flowing = false;
  std::wstring waitState, flowState;
  WithDownloadCentre([&](test_support::XWindowId frame) {
    ASSERT_TRUE(screen_.WaitFlag(L"row", true));
    waited = screen_.WaitText(L"row/state", waitingText, 60s);
    waitState = screen_.Text(L"row/state");
    std::this_thread::sleep_for(300ms);
    ASSERT_TRUE(test_support::ScreenshotWindow(frame, ShotFolder() / "download-centre-waiting-for-source.png"));
    // The seed lets the first half go: data flows again.
    slowSeed_.HoldFrom(0.5);
    flowing = screen_.WaitText(L"row/state", [](const std::wstring& t) { return t == L"下载中"; }, 60s);
    flowState = screen_.Text(L"row/state");
    std::this_thread::sleep_for(300ms);
    ASSERT_TRUE(test_support::ScreenshotWindow(frame, ShotFolder() / "download-centre-source-back.png"));
    ASSERT_TRUE(screen_.ClickUntil(frame, L"DownloadCenterFrame/closeButton",
                                   [&] { return !test_support::FindWindowByClass(L"DownloadCenterFrame", 0ms); }));
  });
  EXPECT_TRUE(waited) << foundation::WideToUtf8(waitState);
  EXPECT_TRUE(flowing) << foundation::WideToUtf8(flowState);
}

// A VIP's speed-up adds the simulator's VIP web seed: the download whose own source sends
// nothing finishes through it, and the button stays greyed.
TEST_F(ToolWindowsOnScreen, TheVipSpeedUpAddsTheVipWebSeedAndTheDownloadFinishesThroughIt) {
  ASSERT_FALSE(simulator_.Url("VipWebSeedUrl").empty());
  core_->Centre()->SetVipUser(true);
  core_->AddToDownloadCentre(kSlowGame, games::kProductGame);
  std::shared_ptr<games::DownloadTaskInfo> task;
  ASSERT_TRUE(test_support::PumpUntil([&] { return (task = core_->FindTaskOfGame(kSlowGame)) != nullptr; }, 20s));
  bool greyed = false, finished = false;
  WithDownloadCentre([&](test_support::XWindowId frame) {
    ASSERT_TRUE(screen_.WaitFlag(L"row", true));
    // The button shows while the pointer is over the row.
    const ui::Rect row = screen_.Get().rects[L"row"];
    ASSERT_TRUE(test_support::MoveMouseTo(frame, (row.left + row.right) / 2, (row.top + row.bottom) / 2));
    ASSERT_TRUE(screen_.WaitFlag(L"row/vipShown", true));
    ASSERT_TRUE(screen_.ClickUntil(frame, L"row/vipload", [&] { return !screen_.Flag(L"row/vipEnabled"); }));
    greyed = true;
    std::this_thread::sleep_for(300ms);
    ASSERT_TRUE(test_support::ScreenshotWindow(frame, ShotFolder() / "download-centre-vip.png"));
    finished = test_support::WaitUntil([&] {
      auto lock = core_->Management()->Lock();
      return task->taskStatus == games::kTaskFinished;
    }, 60s);
    ASSERT_TRUE(screen_.ClickUntil(frame, L"DownloadCenterFrame/closeButton",
                                   [&] { return !test_support::FindWindowByClass(L"DownloadCenterFrame", 0ms); }));
  });
  EXPECT_TRUE(greyed);
  EXPECT_TRUE(task->accelerated);
  EXPECT_TRUE(finished);
  // The package came from the VIP web seed (the test's own seed still holds it).
  int vipRequests = 0;
  for (const auto& request : simulator_.Requests())
    if (request.service == "packages" && request.Path().rfind("/vip/SlowRunner/", 0) == 0) ++vipRequests;
  EXPECT_GT(vipRequests, 0);
}

TEST_F(ToolWindowsOnScreen, TheDownloadCentreShowsADownloadAdvancingPausedResumedAndFinished) {
  core_->AddToDownloadCentre(kSlowGame, games::kProductGame);
  ASSERT_TRUE(test_support::PumpUntil([&] { return core_->FindTaskOfGame(kSlowGame) != nullptr; }, 20s));
  // The share downloaded, from the row's "<done>MB/<total>MB-<percent>%".
  auto percent = [&] {
    const std::wstring text = screen_.Text(L"row/progress");
    const std::size_t dash = text.rfind(L'-');
    return dash == std::wstring::npos ? -1.0 : std::wcstod(text.c_str() + dash + 1, nullptr);
  };
  auto paused = [&] { return screen_.Text(L"row/statusImage").find(L"stop.png") != std::wstring::npos; };
  double before = 0, whilePaused = 0, afterPause = 0;
  bool advanced = false, stood = false, resumed = false, finished = false, completedShown = false,
       installEnded = false, reinstallPainted = false;
  std::wstring pausedSpeed, completedSize, downloadingCount;
  WithDownloadCentre([&](test_support::XWindowId frame) {
    ASSERT_TRUE(screen_.WaitFlag(L"row", true));
    // Advancing: the seed lets a quarter of the package go, then half; two readings, both
    // between 0 and 100, the second higher.
    slowSeed_.HoldFrom(0.25);
    ASSERT_TRUE(test_support::WaitUntil([&] { return percent() > 0; }, 60s)) << foundation::WideToUtf8(screen_.Text(L"row/progress"));
    before = percent();
    slowSeed_.HoldFrom(0.5);
    advanced = test_support::WaitUntil([&] { return percent() > before && percent() < 100; }, 60s);
    std::this_thread::sleep_for(300ms);
    ASSERT_TRUE(test_support::ScreenshotWindow(frame, ShotFolder() / "download-centre-advancing.png"));
    // Paused by the row's status button: the button shows it and the share stands.
    ASSERT_TRUE(screen_.ClickUntil(frame, L"row/status", paused));
    // The seed lets all go: the download stands only by the pause.
    slowSeed_.Hold(false);
    // Blocks already on their way may still land (later on a loaded machine); then it stands.
    stood = test_support::WaitUntil([&] {
      whilePaused = percent();
      std::this_thread::sleep_for(2500ms);
      return percent() == whilePaused && whilePaused < 100;
    }, 20s);
    pausedSpeed = screen_.Text(L"row/speed");
    ASSERT_TRUE(test_support::ScreenshotWindow(frame, ShotFolder() / "download-centre-paused.png"));
    // Resumed by the same button: it goes on to the end.
    ASSERT_TRUE(screen_.ClickUntil(frame, L"row/status", [&] { return !paused(); }));
    // (The rest may come within one refresh: the row is then on the completed tab.)
    resumed = test_support::WaitUntil([&] { return percent() > whilePaused || screen_.Flag(L"completedTab"); }, 20s);
    afterPause = percent();
    std::this_thread::sleep_for(300ms);
    ASSERT_TRUE(test_support::ScreenshotWindow(frame, ShotFolder() / "download-centre-resumed.png"));
    finished = test_support::WaitUntil([&] {
      const auto task = core_->FindTaskOfGame(kSlowGame);
      return task == nullptr || task->taskStatus == games::kTaskFinished;
    }, 60s);
    // The open window turns to the completed tab with the row finished and both counts new.
    completedShown = screen_.WaitFlag(L"completedTab", true, 20s) &&
                     screen_.WaitText(L"DownloadCenterFrame/downloadCompleteOption",
                                      [](const std::wstring& t) { return t == L"(1)"; }, 20s) &&
                     screen_.WaitText(L"row/completedSize", [](const std::wstring& t) { return !t.empty(); }, 20s);
    completedSize = screen_.Text(L"row/completedSize");
    // The package's setup runs and ends: the row leaves its install marker by itself.
    installEnded = test_support::WaitUntil([&] {
      games::GameRegistry& registry = core_->Registry();
      auto lock = registry.Lock();
      const games::GameInfo* game = registry.FindGame(kSlowGame);
      return game != nullptr && game->status == games::kStatusInstalled;
    }, 60s) && screen_.WaitFlag(L"row/installing", false, 10s);
    // ... and on screen: the reinstall button, once laid out, is painted where the window
    // showed nothing.
    ui::Rect reinstall;
    test_support::WaitUntil([&] {
      reinstall = screen_.Get().rects[L"row/reinstall"];
      return reinstall.Width() > 0 && reinstall.Height() > 0;
    }, 30s);
    reinstallPainted = test_support::PaintedPixels(frame, ShotFolder() / "download-centre-installed.png", reinstall.left,
                                                   reinstall.top, reinstall.Width(), reinstall.Height(), 0xFFFFFFFF,
                                                   30s, 100) >= 100;
    downloadingCount = screen_.Text(L"DownloadCenterFrame/downloadingOption");
    std::this_thread::sleep_for(300ms);
    ASSERT_TRUE(test_support::ScreenshotWindow(frame, ShotFolder() / "download-centre-finished.png"));
    ASSERT_TRUE(screen_.Click(frame, L"DownloadCenterFrame/closeButton"));
  });
  EXPECT_TRUE(advanced) << before;
  EXPECT_TRUE(stood) << whilePaused << " then " << percent();
  EXPECT_TRUE(resumed) << whilePaused << " then " << afterPause;
  EXPECT_TRUE(finished);
  EXPECT_EQ(pausedSpeed, L"0KB/秒");
  EXPECT_TRUE(completedShown);
  EXPECT_EQ(completedSize, L"1MB");  // the package is 1 MiB and a little more
  EXPECT_EQ(downloadingCount, L"(0)");
  EXPECT_TRUE(installEnded);
  EXPECT_TRUE(reinstallPainted);
  EXPECT_GT(slowSeed_.RequestCount(), 1);
}

TEST_F(ToolWindowsOnScreen, TheCleanUpWindowsSelectAllWidensItsNoticeOutOfTheCorner) {
  core_->AddToDownloadCentre(kFirstGame, games::kProductGame);
  ASSERT_TRUE(test_support::PumpUntil([&] { return core_->Centre()->Finished().size() == 1; }, 60s));
  std::optional<test_support::XGeometry> window;
  std::thread person([&] {
    [&] {
      const auto cleanUp = test_support::FindWindowByClass(L"CleanEnvironment", kWindowPatience);
      ASSERT_TRUE(cleanUp);
      std::this_thread::sleep_for(500ms);
      // 全选 at the bar's left.
      ASSERT_TRUE(test_support::ClickAt(*cleanUp, 34, 390));
      std::this_thread::sleep_for(1s);
      // The notice is a window of its own over the clean-up window: the screen shows both.
      ASSERT_TRUE(test_support::ScreenshotScreen(ShotFolder() / "clean-up-notice.png"));
      window = test_support::WindowGeometry(*cleanUp);
      ASSERT_TRUE(test_support::ClickAt(*cleanUp, 456, 20));  // the close button
      EXPECT_TRUE(test_support::WaitWindowGone(L"CleanEnvironment", kWindowPatience));
    }();
    if (!test_support::WaitWindowGone(L"CleanEnvironment", 1s)) win::PostMessageW(firstModal_, win::WM_CLOSE, 0, 0);
  });
  core_->Centre()->ShowCleanEnvironment(main_.hwnd);
  person.join();
  ASSERT_TRUE(window);
  // The notice stands in the window's bottom-right corner, the bar's buttons left of it.
  const fs::path png = ShotFolder() / "clean-up-notice.png";
  EXPECT_GT(test_support::CountPixelsUnlike(png, window->x + 262, window->y + 362, 200, 50, 0xFFF4F6FA), 400);
  EXPECT_GT(test_support::CountPixelsUnlike(png, window->x + 190, window->y + 377, 66, 26, 0xFFF4F6FA), 200);
}

TEST_F(ToolWindowsOnScreen, TheFeedbackWindowRefusesAnEmptyText) {
  bool promptBefore = true, promptAfter = false;
  std::thread person([&] {
    [&] {
      const auto window = test_support::FindWindowByClass(L"FeedBackWnd", kWindowPatience);
      ASSERT_TRUE(window);
      ASSERT_TRUE(screen_.WaitText(L"FeedBackWnd/submitText", [](const std::wstring&) { return true; }));
      promptBefore = screen_.Flag(L"FeedBackWnd/inputPormpt");
      promptAfter = screen_.ClickUntil(*window, L"FeedBackWnd/submitText",
                                       [&] { return screen_.Flag(L"FeedBackWnd/inputPormpt"); });
      std::this_thread::sleep_for(300ms);
      ASSERT_TRUE(test_support::ScreenshotWindow(*window, ShotFolder() / "feedback-empty.png"));
      // Still open: nothing was sent.
      EXPECT_TRUE(test_support::FindWindowByClass(L"FeedBackWnd", 1s));
      EXPECT_TRUE(screen_.ClickUntil(*window, L"FeedBackWnd/close",
                                     [] { return !test_support::FindWindowByClass(L"FeedBackWnd", 0ms); }));
    }();
    if (!test_support::WaitWindowGone(L"FeedBackWnd", 1s)) win::PostMessageW(firstModal_, win::WM_CLOSE, 0, 0);
  });
  ShowFeedback(main_.hwnd);
  person.join();
  EXPECT_FALSE(promptBefore);
  EXPECT_TRUE(promptAfter);
  EXPECT_TRUE(simulator_.Smtp()->Sessions().empty());
}

TEST_F(ToolWindowsOnScreen, AFeedbackTextLongerThanItsBoxStaysInsideItAndScrollsWithTheCaret) {
  constexpr int kLines = 14;
  const fs::path shot = ShotFolder() / "feedback-long.png";
  int belowBox = -1, lastLines = 0;
  std::wstring text;
  std::thread person([&] {
    [&] {
      const auto window = test_support::FindWindowByClass(L"FeedBackWnd", kWindowPatience);
      ASSERT_TRUE(window);
      // Laid out: the box has its place.
      ASSERT_TRUE(test_support::WaitUntil([&] { return !screen_.Get().rects[L"FeedBackWnd/feedEdit"].IsEmpty(); },
                                          kWindowPatience));
      const ui::Rect box = screen_.Get().rects[L"FeedBackWnd/feedEdit"];
      ASSERT_TRUE(screen_.ClickUntil(*window, L"FeedBackWnd/feedEdit",
                                     [&] { return screen_.Flag(L"FeedBackWnd/feedEditFocused"); }));
      for (int i = 1; i <= kLines; ++i) {
        ASSERT_TRUE(test_support::TypeText(*window, "feedback line " + std::to_string(i)));
        if (i < kLines) {
          ASSERT_TRUE(test_support::PressKeys(*window, "Return"));
        }
      }
      ASSERT_TRUE(screen_.WaitText(L"FeedBackWnd/feedEdit",
                                   [&](const std::wstring& t) { return t.ends_with(L"line " + std::to_wstring(kLines)); }));
      text = screen_.Text(L"FeedBackWnd/feedEdit");
      // The box has scrolled to the caret: its last lines are painted at the box's bottom.
      lastLines = test_support::PaintedPixels(*window, shot, box.left + 8, box.bottom - 24, 150, 18, 0xFFFFFFFF, 30s);
      // Between the box and the window's bottom edge, left of the submit button: nothing.
      belowBox = test_support::CountPixelsUnlike(shot, box.left, box.bottom + 2, 300, 318 - box.bottom - 2, 0xFFFFFFFF);
      EXPECT_TRUE(screen_.ClickUntil(*window, L"FeedBackWnd/close",
                                     [] { return !test_support::FindWindowByClass(L"FeedBackWnd", 0ms); }));
    }();
    if (!test_support::WaitWindowGone(L"FeedBackWnd", 1s)) win::PostMessageW(firstModal_, win::WM_CLOSE, 0, 0);
  });
  ShowFeedback(main_.hwnd);
  person.join();
  EXPECT_EQ(std::count(text.begin(), text.end(), L'\n'), kLines - 1) << foundation::WideToUtf8(text);
  EXPECT_GE(lastLines, 40);
  EXPECT_EQ(belowBox, 0) << "see " << shot;
  EXPECT_TRUE(simulator_.Smtp()->Sessions().empty());
}

}  // namespace
}  // namespace client_ui
