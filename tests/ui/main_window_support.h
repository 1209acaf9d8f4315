// What the main window tests share: page views that record what they were asked to load,
// services that record the exit steps instead of ending the process, and a core with the
// real main window over it.
#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/shared_login_info.h"
#include "foundation/task_thread_pool.h"
#include "platform/ui/paint_manager.h"
#include "platform/ui/window_base.h"
#include "platform/win/message_queue.h"
#include "platform/win/window_manager.h"
#include "tests/games/client_core_support.h"
#include "tests/support/recording_window.h"
#include "ui/box_main_window.h"
#include "webservices/service_urls.h"

namespace client_ui {

struct PageLoad {
  int tab;
  std::string url;
  bool operator==(const PageLoad&) const = default;
};

class RecordingPages : public IMainWindowPages {
 public:
  struct Record {
    std::vector<PageLoad> mainLoads;
    std::vector<std::string> gameInfoLoads;
    std::vector<std::string> systemBrowser;
    bool mainShown = false;
    bool gameInfoShown = false;
    int cookieDeletes = 0;
    std::string webLoginUser;
  };
  explicit RecordingPages(std::shared_ptr<Record> record) : record_(std::move(record)) {}
  void CreateMainView(win::HWND, int tab, const std::string& url) override { record_->mainLoads.push_back({tab, url}); }
  void LoadMainPage(int tab, const std::string& url) override { record_->mainLoads.push_back({tab, url}); }
  void LoadMainUrl(const std::string& url) override { record_->mainLoads.push_back({-1, url}); }
  void ShowMainView(bool show) override { record_->mainShown = show; }
  void FocusMainView() override {}
  void SetMainTab(int) override {}
  void FitMainViewToParent() override {}
  void LoadLoginPage(const std::string& userId, const std::string&) override { record_->webLoginUser = userId; }
  void SetMainUserId(const std::string&) override {}
  void LoadGameInfo(win::HWND, const std::string& url) override { record_->gameInfoLoads.push_back(url); }
  void ShowGameInfoView(bool show) override { record_->gameInfoShown = show; }
  void ResizeGameInfoView() override {}
  void OpenInDefaultBrowser(const std::string& url) override { record_->systemBrowser.push_back(url); }
  void DeleteLoginCookie() override { ++record_->cookieDeletes; }

 private:
  std::shared_ptr<Record> record_;
};

// The site settings of the tests.
inline void SetTestSites() {
  webservices::ServiceEndpoints endpoints;
  endpoints.urls["GameCatalogueSiteUrl"] = "http://lib.test/";
  endpoints.urls["LauncherPageSiteUrl"] = "http://launch.test/";
  endpoints.urls["AccountSiteUrl"] = "http://account.test/";
  endpoints.urls["PointsSiteUrl"] = "http://points.test/";
  endpoints.urls["ShopSiteUrl"] = "http://shop.test/";
  endpoints.urls["HongKongShopSiteUrl"] = "http://shop-hk.test/";
  endpoints.urls["CustomerServiceSiteUrl"] = "http://help.test/";
  endpoints.urls["LoginSiteUrl"] = "http://login.test/";
  endpoints.urls["TopicsPageUrl"] = "http://bbs.test/topics";
  webservices::SetServiceEndpoints(endpoints);
}

// Services that record; the process is not ended.
struct ServiceRecord {
  // Each exit step is recorded with what the probe (when set) says at that moment.
  std::function<std::string()> probe;
  std::vector<std::string> steps;
  std::vector<TrayIconRequest> trayAdds;
  std::vector<std::wstring> skinFolders;
  int terminateCode = -1;
};

inline MainWindowServices RecordingServices(std::shared_ptr<ServiceRecord> record) {
  MainWindowServices services;
  services.addTrayIcon = [record](const TrayIconRequest& request) { record->trayAdds.push_back(request); };
  auto step = [record](std::string name) {
    record->steps.push_back(record->probe ? name + record->probe() : name);
  };
  services.removeTrayIcon = [step] { step("tray removed"); };
  services.reportUsage = [step](const std::string& user, const std::string&) {
    step("usage reported for " + user);
    return 1;
  };
  services.releaseLoginSegment = [step] { step("login segment released"); };
  services.terminateProcess = [record, step](int code) {
    step("terminated");
    record->terminateCode = code;
  };
  services.setSkinFolder = [record](const std::wstring& folder) { record->skinFolders.push_back(folder); };
  return services;
}

// The core of ClientCoreTest with the real main window over it (the class taken over from
// the fixture's recording window).
class MainWindowTest : public games::ClientCoreTest {
 protected:
  void SetUp() override {
    ClientCoreTest::SetUp();
    win::DestroyWindow(main_.hwnd);
    main_.hwnd = nullptr;
    win::UnregisterClassW(games::kMainWindowClassName);
    ui::PaintManager::SetResourcePath(ui::FromUtf8(PARVOLO_SKIN_DIR "/skin"));
    SetTestSites();
    foundation::SharedLoginInfo::Instance();
    // A window the main window opens modally (sign-in, settings, ...) is closed at once
    // unless the test answers it itself.
    ui::SetModalHook([](ui::WindowBase& box) { win::PostMessageW(box.GetHWND(), win::WM_CLOSE, 0, 0); });
  }
  void TearDown() override {
    ui::SetModalHook(nullptr);
    window_.reset();
    ClientCoreTest::TearDown();
    webservices::SetServiceEndpoints({});
  }
  CBoxMainWindow& Open() {
    games::ClientCore& core = MakeCore();
    core.Init();
    window_ = std::make_unique<CBoxMainWindow>(&core, std::make_unique<RecordingPages>(pages_),
                                               RecordingServices(services_));
    EXPECT_NE(window_->CreateMainWindow(), nullptr);
    return *window_;
  }
  // Puts the games on the recent list and serves what the change brings: its tiles come back
  // from the task pool, where their pictures are cached.
  void AddRecentGames(const std::vector<int>& ids) {
    for (int id : ids) core_->Management()->AddRecentGame(id);
    EXPECT_TRUE(test_support::PumpUntil(
        [] {
          foundation::TaskThreadPool* pool = foundation::GetTaskThreadPool();
          if (pool == nullptr) return true;
          const std::vector<size_t> queues = pool->QueueLengths();
          return std::all_of(queues.begin(), queues.end(), [](size_t n) { return n == 0; });
        },
        std::chrono::seconds(10)));
    Pump();
  }
  // Serves the messages already queued.
  static void Pump() {
    win::MSG msg;
    while (win::PeekMessageW(&msg, nullptr, 0, 0, win::PM_REMOVE)) win::DispatchMessageW(&msg);
  }
  // Clicks the control through the window's input messages.
  void Click(const wchar_t* name) {
    ui::Control* control = window_->Find(name);
    ASSERT_NE(control, nullptr) << ui::ToUtf8(name);
    window_->GetPaintManager().UpdateLayout();
    const ui::Rect& r = control->GetPos();
    const auto point = ui::MakePointParam((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    win::SendMessageW(window_->GetHWND(), ui::WM_MOUSEMOVE, 0, point);
    win::SendMessageW(window_->GetHWND(), ui::WM_LBUTTONDOWN, 1, point);
    win::SendMessageW(window_->GetHWND(), ui::WM_LBUTTONUP, 0, point);
    Pump();
  }
  bool Shown(const wchar_t* name) {
    ui::Control* control = window_->Find(name);
    return control != nullptr && control->IsVisible();
  }

  std::shared_ptr<RecordingPages::Record> pages_ = std::make_shared<RecordingPages::Record>();
  std::shared_ptr<ServiceRecord> services_ = std::make_shared<ServiceRecord>();
  std::unique_ptr<CBoxMainWindow> window_;
};

}  // namespace client_ui
