// The run-or-install worker against a catalogue service on 127.0.0.1 that takes the request
// and never answers: the worker is still in its request when the window goes, and neither
// the window's end nor the exit routine may leave it running behind them.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "foundation/main_window_messages.h"
#include "foundation/plinthor_options.h"
#include "games/client_core.h"
#include "games/game_registry.h"
#include "platform/win/message_queue.h"
#include "platform/win/window_manager.h"
#include "tests/ui/main_window_support.h"
#include "webservices/curl_global.h"
#include "webservices/service_endpoints.h"
#include "webservices/service_settings.h"
#include "webservices/service_urls.h"
#include "webservices/transfer_settings.h"

namespace client_ui {
namespace {

// Listens on 127.0.0.1; a taken connection is held open without a byte of reply.
class SilentService {
 public:
  // Binding with the port left at zero lets the system choose a free loopback port, which
  // getsockname then reads back; if socket, bind, listen or getsockname fails, port_ stays 0, and
  // SetUp rejects that.
  SilentService() {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(listener_, 8) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      return;
    port_ = ntohs(address.sin_port);
  }
  // The accepted connection stays open until this object goes, so a client that reached it gets no
  // reply and no close; only its own timeout ends its request.
  ~SilentService() {
    if (connection_ >= 0) ::close(connection_);
    if (listener_ >= 0) ::close(listener_);
  }
  int port() const { return port_; }
  // Takes the next connection within 5 s.
  bool Take() {
    // Waits up to 5000 ms for a pending connection; a timeout or poll error returns false without
    // calling accept.
    pollfd ready{listener_, POLLIN, 0};
    if (::poll(&ready, 1, 5000) != 1) return false;
    connection_ = ::accept(listener_, nullptr, nullptr);
    return connection_ >= 0;
  }

 private:
  int listener_ = -1;
  int connection_ = -1;
  int port_ = 0;
};

class RunOrInstallWorkers : public testing::Test {
 protected:
  // Points the data service at the silent listener with one attempt, a 1000 ms connect limit and a
  // 1500 ms total limit, so a worker stuck in its request should be ended by its own timeout well
  // inside TearDown's 10 s wait.
  void SetUp() override {
    ASSERT_NE(service_.port(), 0);
    ASSERT_TRUE(webservices::InitializeCurl());
    ui::PaintManager::SetResourcePath(ui::FromUtf8(PARVOLO_SKIN_DIR "/skin"));
    webservices::ServiceEndpoints endpoints;
    endpoints.urls[std::string(webservices::kDataServiceUrl)] = "http://127.0.0.1:" + std::to_string(service_.port()) + "/data.ashx";
    webservices::SetServiceEndpoints(endpoints);
    webservices::TransferSettings settings;
    settings.connect_timeout = std::chrono::milliseconds(1000);
    settings.total_timeout = std::chrono::milliseconds(1500);
    settings.attempts = 1;
    webservices::SetTransferSettings(settings);

    games::ClientCoreSetup setup;
    setup.registry = registry_.get();
    // The engine hooks do nothing and no process names are reported.
    setup.engine.setDownloadSpeedLimit = [](std::int64_t) {};
    setup.engine.shutdown = [] {};
    setup.processNames = [] { return std::vector<std::wstring>(); };
    core_ = std::make_unique<games::ClientCore>(foundation::MakePlinthorOptions(), setup);
  }
  // Polls every 10 ms, for at most 10 s, until no worker runs; only then are the core and the
  // registry released.
  void TearDown() override {
    // Whatever the outcome, no worker may be left to the registry's end.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (CBoxMainWindow::RunningWorkers() != 0 && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The core was given a raw pointer to the registry, so it is reset first.
    core_.reset();
    registry_.reset();
    // Endpoints and transfer settings go back to their defaults so later tests do not reach the
    // closed listener.
    webservices::SetServiceEndpoints({});
    webservices::SetTransferSettings({});
  }
  std::unique_ptr<CBoxMainWindow> MakeWindow() {
    auto window = std::make_unique<CBoxMainWindow>(core_.get(), nullptr, RecordingServices(services_));
    EXPECT_NE(window->CreateMainWindow(), nullptr);
    return window;
  }

  // Declared first, so it is built before SetUp reads its port and destroyed after the core and
  // the registry.
  SilentService service_;
  std::unique_ptr<games::GameRegistry> registry_ = std::make_unique<games::GameRegistry>();
  std::unique_ptr<games::ClientCore> core_;
  std::shared_ptr<ServiceRecord> services_ = std::make_shared<ServiceRecord>();
};

TEST_F(RunOrInstallWorkers, AClosedWindowWaitsForItsWorkerAndItsLatePostIsLost) {
  {
    auto window = MakeWindow();
    // The game id travels in wParam.
    win::SendMessageW(window->GetHWND(), foundation::WM_RUN_OR_INSTALL_GAME, 10001, 0);
    // Take returns true only once the worker has connected, so the window goes while the request
    // is still open.
    ASSERT_TRUE(service_.Take());  // the worker is in its request
    win::DestroyWindow(window->GetHWND());
  }
  // The window is gone at the end of its scope, so a count of zero here means its end waited for
  // the worker.
  EXPECT_EQ(CBoxMainWindow::RunningWorkers(), 0);
}

TEST_F(RunOrInstallWorkers, TheExitWaitsForTheWorkerBeforeTheCoreGoes) {
  auto window = MakeWindow();
  win::SendMessageW(window->GetHWND(), foundation::WM_RUN_OR_INSTALL_GAME, 10002, 0);
  ASSERT_TRUE(service_.Take());
  // Cleared so that the first recorded step is the exit's own; the probe appends the live worker
  // count to each step, and "workers 0" at the tray step shows the wait came first.
  services_->steps.clear();
  services_->probe = [] { return " workers " + std::to_string(CBoxMainWindow::RunningWorkers()); };
  win::SendMessageW(window->GetHWND(), foundation::WM_EXIT, 0, 0);
  ASSERT_FALSE(services_->steps.empty());
  EXPECT_EQ(services_->steps.front(), "tray removed workers 0");
  EXPECT_EQ(services_->terminateCode, 0);
}

}  // namespace
}  // namespace client_ui
