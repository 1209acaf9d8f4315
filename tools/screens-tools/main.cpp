// The download-centre, settings, cloud-save, clean-up, prerequisites and feedback windows in
// their main states over sample data, as they appear on screen (make screenshots).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>

#include "foundation/app_folders.h"
#include "foundation/setting_store.h"
#include "foundation/text_conversions.h"
#include "games/download_centre.h"
#include "games/game_management.h"
#include "games/game_registry.h"
#include "games/task_keys.h"
#include "platform/ui/attribute_text.h"
#include "platform/ui/window_base.h"
#include "platform/ui/window_impl_base.h"
#include "platform/win/message_queue.h"
#include "platform/win/message_timers.h"
#include "platform/win/paths.h"
#include "tools/platform-sim/families/cloud_save_family.h"
#include "tools/platform-sim/simulator.h"
#include "tools/screens/screen_capture.h"
#include "ui/tools/cloud_archive.h"
#include "ui/tools/download_centre_windows.h"
#include "ui/tools/feedback_tip.h"
#include "ui/tools/feedback_wnd.h"
#include "ui/tools/install_environment.h"
#include "ui/tools/modal_popup.h"
#include "ui/tools/setting_window.h"
#include "webservices/curl_global.h"
#include "webservices/service_endpoints.h"

namespace {

// Reports fixed progress against a 2300 MiB total without touching the network. Pausing zeroes the
// speed and swaps in the paused text; for example, 1536 MiB done shows about 66.8 percent.
class SampleDownloader : public games::IDownloader {
 public:
  SampleDownloader(std::uint64_t done, unsigned speed, bool paused, const wchar_t* state)
      : done_(done), speed_(speed), paused_(paused), state_(state) {}
  int Kind() override { return games::kHttpFtpDownloader; }
  bool Start(const std::wstring&, const std::wstring&) override { return true; }
  bool IsStarted() override { return true; }
  int Release(int) override { return 1; }
  bool IsPaused() override { return paused_; }
  void Pause() override { paused_ = true; }
  void Resume() override { paused_ = false; }
  int Poll(bool) override { return games::kPollRunning; }
  void RefreshInfo() override {}
  float Percent() override { return 100.0f * done_ / kTotal; }
  std::uint64_t TotalSize() override { return kTotal; }
  std::uint64_t DownloadedSize() override { return done_; }
  std::uint64_t UploadedSize() override { return 0; }
  unsigned int DownloadSpeed() override { return paused_ ? 0 : speed_; }
  unsigned int UploadSpeed() override { return 0; }
  const wchar_t* StateText() override { return FillStateText(paused_ ? L"已暂停" : state_); }
  void Reserved() override {}

 private:
  // 2300 shifted left by 20 gives 2300 MiB in bytes.
  static constexpr std::uint64_t kTotal = 2300ull << 20;
  std::uint64_t done_;
  unsigned speed_;
  bool paused_;
  const wchar_t* state_;
};

// Each modal window is handed the next action when it opens: render, click, close.
std::deque<std::function<void(ui::WindowImplBase&)>> actions;
std::filesystem::path output;
int failures = 0;

// Layout is updated and the window invalidated so the capture shows current content. A failed
// capture adds to failures.
void Render(ui::WindowImplBase& window, const char* file) {
  window.GetPaintManager().UpdateLayout();
  window.GetPaintManager().Invalidate();
  if (!screens::CaptureWindow(window.GetHWND(), output / file)) ++failures;
}

// Serves the thread's messages for a while (timers and posted input included).
void Serve(int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    win::MSG msg;
    if (win::PeekMessageW(&msg, nullptr, 0, 0, win::PM_REMOVE)) {
      win::DispatchMessageW(&msg);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
}

// A null control is ignored, so an unknown name clicks nothing. Layout is updated first so GetPos
// is current. Move, down and up are sent synchronously at the centre: a rect of 10,20,110,60 is
// clicked at (60,40).
void Click(ui::WindowImplBase& window, ui::Control* control) {
  if (control == nullptr) return;
  window.GetPaintManager().UpdateLayout();
  const ui::Rect& r = control->GetPos();
  const auto point = ui::MakePointParam((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  win::SendMessageW(window.GetHWND(), ui::WM_MOUSEMOVE, 0, point);
  win::SendMessageW(window.GetHWND(), ui::WM_LBUTTONDOWN, 1, point);
  win::SendMessageW(window.GetHWND(), ui::WM_LBUTTONUP, 0, point);
}

void Click(ui::WindowImplBase& window, const wchar_t* name) {
  Click(window, window.GetPaintManager().FindControl(name));
}

// Posts WM_CLOSE rather than sending it, so the window closes only after the current action
// returns and its loop picks up the message.
void CloseLater(ui::WindowImplBase& window) { win::PostMessageW(window.GetHWND(), win::WM_CLOSE, 0, 0); }

std::shared_ptr<games::DownloadTaskInfo> AddTask(games::GameManagement& management, int id, int status,
                                                 games::IDownloader* downloader, int packMB) {
  auto task = std::make_shared<games::DownloadTaskInfo>();
  // The key is built from the product type and id. The name comes from the registry, so the id
  // must be one of the sample games; the downloader may be null, as for the queued task.
  task->taskID = games::MakeTaskKey(games::kProductGame, id);
  task->productID = id;
  task->productType = games::kProductGame;
  task->productName = management.Registry().games()[id].gameName;
  task->taskStatus = status;
  task->packSizeMB = packMB;
  task->completedTime = L"2026-12-14 10:32:08";
  task->downloadFolder = L"C:\\VTGameFile\\";
  task->downloader = downloader;
  management.AddTask(true, task);
  return task;
}

}  // namespace

int main(int argc, char** argv) {
  if (!screens::Start(argc, argv, &output)) return 2;
  // Sample data in a root of its own.
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("parvolo-screens-tools-" + std::to_string(getpid()));
  std::filesystem::remove_all(root);
  std::filesystem::create_directories(root);
  setenv("PARVOLO_ROOT", root.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
  // Only skinned windows take an action; other windows pass through untouched and leave the queue
  // as it is.
  ui::SetModalHook([](ui::WindowBase& window) {
    auto* skinned = dynamic_cast<ui::WindowImplBase*>(&window);
    if (skinned == nullptr || actions.empty()) return;
    auto action = std::move(actions.front());
    actions.pop_front();
    action(*skinned);
  });

  games::GameRegistry registry;
  const wchar_t* names[] = {L"星海远航", L"龙城传说", L"像素赛车", L"幻境奇缘", L"云端战记", L"极地求生"};
  // Six games, ids 20001 to 20006, each needing environments 301, 302 and 303.
  for (int i = 0; i < 6; ++i) {
    games::GameInfo game;
    game.id = 20001 + i;
    game.gameName = names[i];
    game.runEnvironments = {301, 302, 303};
    registry.games()[game.id] = game;
  }
  const std::pair<int, const wchar_t*> environments[] = {
      {301, L"DirectX 9.0c 运行库"}, {302, L"Visual C++ 2010 运行库"}, {303, L".NET Framework 4.0"}};
  for (auto [id, name] : environments) {
    games::PackageInfo environment;
    environment.id = id;
    environment.gameName = name;
    environment.gameSize = id == 303 ? 48 : 96;
    registry.environments()[id] = environment;
  }
  games::GameManagement management(registry);
  // The ISP source is empty for every query.
  management.SetIspSource([] { return std::string(); });
  SampleDownloader running(1536ull << 20, 2860, false, L"正在下载");
  SampleDownloader paused(412ull << 20, 0, true, L"已暂停");
  SampleDownloader finished(2300ull << 20, 0, false, L"下载完成");
  SampleDownloader finished2(2300ull << 20, 0, false, L"下载完成");
  AddTask(management, 20001, games::kTaskRunning, &running, 2300);
  // The paused sample sits under a running status, so its pause comes only from the downloader.
  AddTask(management, 20002, games::kTaskRunning, &paused, 2300);
  AddTask(management, 20003, games::kTaskQueued, nullptr, 860);
  AddTask(management, 20004, games::kTaskFinished, &finished, 3410);
  SampleDownloader full(733ull << 20, 0, false, L"有错误：磁盘已满，腾出空间后会自动继续下载");
  // Game 20005 is not added yet, so the download-centre pictures are taken without it.
  AddTask(management, 20006, games::kTaskRunning, &full, 2300)->failed = true;
  client_ui::DownloadCentreWindows windows;
  games::DownloadCentre centre(management, &windows);
  windows.Attach(&centre, &management);

  // Download centre: both tabs.
  actions.push_back([](ui::WindowImplBase& w) {
    // The row refresh is sent by hand so the rows are filled before the first render, without
    // waiting for the timer.
    win::SendMessageW(w.GetHWND(), win::WM_TIMER, client_ui::kTimerRefreshRows, 0);
    Render(w, "download-centre-downloading.png");
    Click(w, L"downloadCompleteOption");
    Render(w, "download-centre-completed.png");
    CloseLater(w);
  });
  centre.ShowWindow(nullptr);

  // Settings: both pages.
  foundation::SettingStore store(foundation::GetUserDataFolder() + L"\\setting.ini");
  // Both the basic and the download parts are loaded, because the action renders both pages.
  store.LoadBasic();
  store.LoadDownload();
  actions.push_back([](ui::WindowImplBase& w) {
    Render(w, "settings-basic.png");
    Click(w, L"downloadSetOption");
    // The limit option is clicked after switching to the download page so that page is captured
    // with it on.
    Click(w, L"limitingOption");
    Render(w, "settings-download.png");
    CloseLater(w);
  });
  {
    // The block destroys the settings window before the next step.
    client_ui::CSettingWindow settings(store);
    client_ui::RunModalPopup(settings, nullptr);
  }

  // Clean-up and prerequisites.
  AddTask(management, 20005, games::kTaskFinished, &finished2, 1200);
  // The new centre is attached to the shared windows object, so the clean-up view works over the
  // task list that now includes 20005.
  games::DownloadCentre cleanupCentre(management, &windows);
  windows.Attach(&cleanupCentre, &management);
  actions.push_back([](ui::WindowImplBase& w) {
    Render(w, "clean-up.png");
    CloseLater(w);
  });
  cleanupCentre.ShowCleanEnvironment(nullptr);
  actions.push_back([](ui::WindowImplBase& w) {
    Render(w, "prerequisites.png");
    CloseLater(w);
  });
  client_ui::RunModalPopup(*new client_ui::Environment(20002, 0, registry), nullptr);

  // Feedback: the empty-text prompt, then the thank-you tip.
  actions.push_back([](ui::WindowImplBase& w) {
    // Submitting with no text gives the prompt picture. The text is then set directly and rendered
    // without being submitted.
    Click(w, L"submitText");
    Render(w, "feedback-empty.png");
    w.GetPaintManager().FindControl(L"feedEdit")->SetText(L"游戏启动后黑屏，请帮忙看看");
    Render(w, "feedback-text.png");
    CloseLater(w);
  });
  {
    client_ui::CFeedBackWnd feedback;
    client_ui::RunModalPopup(feedback, nullptr);
  }
  actions.push_back([](ui::WindowImplBase& w) {
    Render(w, "feedback-tip.png");
    CloseLater(w);
  });
  {
    client_ui::CFeedBackTip tip;
    tip.ShowTip(L"非常感谢", L"收到您的反馈", false, 3000, -1);
  }

  // Cloud save against the simulator: without backups, uploading, with backups.
  if (webservices::InitializeCurl()) {
    // The cloud-save step runs only if curl initialises; a simulator that will not start counts
    // one failure.
    platform_sim::Simulator simulator;
    platform_sim::SimulatorOptions options;
    options.settings_file = webservices::DefaultServiceEndpointsPath();
    if (simulator.Start(options)) {
      games::GameInfo game = registry.games()[20001];
      game.savedataFolder = "C:\\Saves\\StarVoyage";
      // The Windows-style save folder is mapped onto the host, and one small file gives the window
      // something to upload.
      std::filesystem::create_directories(*win::ToHostPath(L"C:\\Saves\\StarVoyage"));
      std::FILE* save = std::fopen((*win::ToHostPath(L"C:\\Saves\\StarVoyage") / "slot1.sav").c_str(), "w");
      if (save != nullptr) {
        std::fputs("level 7", save);
        std::fclose(save);
      }
      actions.push_back([](ui::WindowImplBase& w) {
        Render(w, "cloud-save-empty.png");
        // Serve lets the upload start before the uploading picture. The window then waits up to
        // 100 × 100 ms for outcomeLabel to show text, and renders in any case.
        Click(w, L"btnUpMin");
        Serve(300);
        Render(w, "cloud-save-uploading.png");
        ui::Control* outcome = w.GetPaintManager().FindControl(L"outcomeLabel");
        for (int i = 0; i < 100 && outcome != nullptr && outcome->GetText().empty(); ++i) Serve(100);
        Render(w, "cloud-save-backups.png");
        CloseLater(w);
      });
      client_ui::RunModalPopup(*new client_ui::CloudArchive(game, "u1001", "C:\\cache\\"), nullptr);
      simulator.Stop();
    } else {
      ++failures;
    }
  }
  // Errors while removing the root go into the error_code instead of throwing.
  ui::SetModalHook(nullptr);
  std::error_code ignored;
  std::filesystem::remove_all(root, ignored);
  // Exits with 0 only if this file's failures and those from screens::Failures() are both zero.
  return failures + screens::Failures() == 0 ? 0 : 1;
}
