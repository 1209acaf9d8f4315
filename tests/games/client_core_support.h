// What the client core tests share: a recording window in place of the main window, a downloader
// whose poll result the test sets, and a core on a registry of the test's own.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "foundation/plinthor_options.h"
#include "foundation/setting_store.h"
#include "games/client_core.h"
#include "games/downloader.h"
#include "games/main_window_messages.h"
#include "platform/ui/attribute_text.h"
#include "platform/ui/paint_manager.h"
#include "platform/ui/window_base.h"
#include "platform/ui/window_constants.h"
#include "platform/ui/window_impl_base.h"
#include "platform/win/message_queue.h"
#include "platform/win/window_manager.h"
#include "tests/support/box_answers.h"
#include "tests/support/fake_system_information.h"
#include "tests/support/recording_window.h"
#include "tests/support/scoped_root.h"
#include "tests/support/script_files.h"

namespace games {

using test_support::BoxAnswers;
using test_support::Received;
using test_support::RecordingWindow;

// A downloader whose poll answers what the test set. A poll can be held inside until the
// test lets it go, to line up a concurrent delete.
class ScriptedDownloader : public IDownloader {
 public:
  int Kind() override { return kBitTorrentDownLoader; }
  bool Start(const std::wstring&, const std::wstring&) override { return true; }
  bool IsStarted() override { return !released; }
  int Release(int mode) override {
    releasedInsidePoll = releasedInsidePoll || insidePoll;
    releaseMode = mode;
    released = true;
    return 1;
  }
  bool IsPaused() override { return paused; }
  void Pause() override { paused = true; }
  void Resume() override { paused = false; }
  int Poll(bool) override {
    insidePoll = true;
    if (holdPoll) {
      {
        std::lock_guard lock(mutex_);
        pollEntered_ = true;
      }
      entered_.notify_all();
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    ++polls;
    const int answer = released ? kPollNotStarted : result.load();
    insidePoll = false;
    return answer;
  }
  void RefreshInfo() override { ++refreshes; }
  float Percent() override { return 0; }
  std::uint64_t TotalSize() override { return 0; }
  std::uint64_t DownloadedSize() override { return downloaded; }
  std::uint64_t UploadedSize() override { return 0; }
  unsigned int DownloadSpeed() override { return 42; }
  unsigned int UploadSpeed() override { return 0; }
  const wchar_t* StateText() override { return FillStateText(L""); }
  void Reserved() override {}
  std::wstring SourceWaitCause() override { return L"无可用源"; }

  void WaitUntilPollEntered() {
    std::unique_lock lock(mutex_);
    entered_.wait(lock, [&] { return pollEntered_; });
  }

  std::atomic<int> result{kPollRunning};
  std::atomic<bool> holdPoll{false};
  std::atomic<bool> insidePoll{false};
  std::atomic<bool> releasedInsidePoll{false};
  std::atomic<bool> released{false};
  std::atomic<bool> paused{false};
  std::atomic<int> releaseMode{-1};
  std::atomic<int> polls{0};
  std::atomic<int> refreshes{0};
  std::atomic<std::uint64_t> downloaded{0};

 private:
  std::mutex mutex_;
  std::condition_variable entered_;
  bool pollEntered_ = false;
};

// A core on the test's registry, with a recorded engine, a process list the test sets and
// short start waits.
class ClientCoreTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(main_.hwnd, nullptr);
    options_ = foundation::MakePlinthorOptions();
    foundation::DownloadSetting download = foundation::SettingStore::Instance().Download();
    download.downloadPath = downloads_.windows + L"\\";
    foundation::SettingStore::Instance().SaveDownload(download);
  }
  void TearDown() override {
    if (core_) core_->Shutdown();
    core_.reset();
  }

  ClientCore& MakeCore(const std::function<void(ClientCoreSetup&)>& adjust = {}) {
    ClientCoreSetup setup;
    setup.registry = &registry_;
    setup.engine.setDownloadSpeedLimit = [this](std::int64_t bytes) { limits_.push_back(bytes); };
    setup.engine.shutdown = [this] { ++engineShutdowns_; };
    setup.clock = [this] { return now_.load(); };
    setup.processNames = [this] {
      std::lock_guard lock(processMutex_);
      return processes_;
    };
    // A listed name stands for this user's copy of the program in the game's folder.
    setup.findGameProcess = [this](const std::wstring& exeName, const std::wstring&) -> std::uint32_t {
      std::lock_guard lock(processMutex_);
      return std::find(processes_.begin(), processes_.end(), exeName) != processes_.end() ? 4242 : 0;
    };
    setup.systemInformation = std::make_shared<test_support::FakeSystemInformation>();
    setup.startWaitPeriod = std::chrono::milliseconds(20);
    if (adjust) adjust(setup);
    core_ = std::make_unique<ClientCore>(options_, setup);
    return *core_;
  }

  // The command the program was started with, as its command line gives it.
  void SetCommand(int mode, int id, int type = kProductGame) {
    options_->mode = mode;
    options_->type = type;
    options_->id = id;
  }

  // Under the registry lock: the core's workers (the prerequisite records) read the registry.
  GameInfo& AddGame(int id, const std::string& productName = "") {
    auto lock = registry_.Lock();
    GameInfo& game = registry_.games()[id];
    game.id = id;
    game.gameName = L"游戏" + std::to_wstring(id);
    game.productName = productName.empty() ? "Game" + std::to_string(id) : productName;
    return game;
  }

  // A running task of the game with a scripted downloader, known to the download centre.
  std::shared_ptr<DownloadTaskInfo> AddRunningTask(int id, ScriptedDownloader& downloader) {
    auto task = std::make_shared<DownloadTaskInfo>();
    task->taskID = "g_" + std::to_string(id);
    task->productID = id;
    task->downloadFolder = downloads_.windows + L"\\";
    task->taskStatus = kTaskRunning;
    task->downloader = &downloader;
    registry_.games()[id].status = kStatusDownloading;
    core_->Management()->AddTask(false, task);
    return task;
  }

  // LaunchGame, then what the main window does with the update check's answer when it
  // arrives. True when the answer came.
  bool LaunchAndAnswer(GameInfo& game) {
    const int before = main_.Count(WM_GAME_UPDATE_CHECKED);
    core_->LaunchGame(&game);
    if (!main_.PumpUntil([&] { return main_.Count(WM_GAME_UPDATE_CHECKED) > before; })) return false;
    std::optional<Received> answer;
    for (const Received& got : main_.Messages())
      if (got.message == WM_GAME_UPDATE_CHECKED) answer = got;
    core_->OnGameUpdateChecked(static_cast<int>(answer->wparam), answer->lparam != 0);
    return true;
  }

  void SetProcesses(std::vector<std::wstring> names) {
    std::lock_guard lock(processMutex_);
    processes_ = std::move(names);
  }

  test_support::ScopedRoot root_;
  test_support::TestFolder downloads_{L"Downloads"};
  RecordingWindow main_{kMainWindowClassName};
  GameRegistry registry_;
  std::shared_ptr<foundation::PlinthorOptions> options_;
  std::unique_ptr<ClientCore> core_;
  std::vector<std::int64_t> limits_;
  int engineShutdowns_ = 0;
  std::atomic<std::int64_t> now_{1000};
  std::mutex processMutex_;
  std::vector<std::wstring> processes_;
};

}  // namespace games
