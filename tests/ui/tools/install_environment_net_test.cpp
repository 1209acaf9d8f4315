// The prerequisites window: the environments of a game from the registry, the install
// request it sends to the simulator's data service, and the prerequisites it hands back.
#include "ui/tools/install_environment.h"

#include <gtest/gtest.h>

#include "tests/support/scoped_root.h"
#include "tests/support/simulator_endpoints.h"
#include "tests/ui/tools/modal_script.h"
#include "tools/platform-sim/simulator.h"
#include "ui/tools/modal_popup.h"
#include "webservices/service_settings.h"

namespace client_ui {
namespace {

using namespace std::chrono_literals;
using test_support::ModalScript;

// Registers game 20002 with three environment ids, only two of which are in the registry. The
// simulated services are up for the install request.
class InstallEnvironmentTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(test_support::StartSimulatedServices(simulator_));
    games::GameInfo game;
    game.id = 20002;
    game.gameName = L"龙城传说";
    game.runEnvironments = {301, 302, 999};  // 999 is not in the registry
    registry_.games()[game.id] = game;
    // Each environment's size is kept as gameSize, which the list shows as plain text, for example
    // "96".
    for (auto [id, name, size] : {std::tuple{301, L"DirectX 9.0c", 96}, std::tuple{302, L"VC++ 2010", 12}}) {
      games::PackageInfo environment;
      environment.id = id;
      environment.gameName = name;
      environment.gameSize = size;
      environment.productType = games::kProductEnvironment;
      registry_.environments()[id] = environment;
    }
  }
  void TearDown() override { test_support::StopSimulatedServices(simulator_); }

  // The ids the window handed back.
  std::vector<int> Run(int gameId, std::function<void(ui::WindowImplBase&)> steps) {
    // The handler runs the test's checks and queues steps, then starts them. RunModalPopup returns
    // only after the window closes.
    script_.On(L"InstallEnvironment", [&](ui::WindowImplBase& w) {
      steps(w);
      script_.Start();
    });
    std::vector<int> chosen;
    auto* window = new Environment(gameId, 0, registry_);
    // The local vector outlives the modal run, so the ids written at install are still there when
    // Run returns.
    window->HandBackChosenTo(&chosen);
    EXPECT_TRUE(RunModalPopup(*window, nullptr));
    return chosen;
  }

  test_support::ScopedRoot root_;
  platform_sim::Simulator simulator_;
  games::GameRegistry registry_;
  ModalScript script_;
};

// Id 999 has no registry entry and gets no row. Installing hands back both listed ids in order and
// sends one request to the data service.
TEST_F(InstallEnvironmentTest, ListsTheGamesEnvironmentsAndOnInstallAsksAndHandsThemBack) {
  const std::vector<int> chosen = Run(20002, [&](ui::WindowImplBase& w) {
    ui::PaintManager& pm = w.GetPaintManager();
    EXPECT_EQ(pm.FindControl(L"gamename")->GetText(), L"《龙城传说》  需要以下环境才能够顺利运行");
    auto* list = pm.FindControlAs<ui::Container>(L"listInstallEnvironmentLayoutUI");
    ASSERT_EQ(list->GetCount(), 2);
    EXPECT_EQ(ItemOf(list->GetItemAt(0), 0)->GetText(), L"DirectX 9.0c");
    EXPECT_EQ(ItemOf(list->GetItemAt(0), 1)->GetText(), L"96");
    EXPECT_EQ(ItemOf(list->GetItemAt(1), 0)->GetText(), L"VC++ 2010");
    EXPECT_TRUE(pm.FindControl(L"InstallEnvironmentVerticalLayout")->IsVisible());
    script_.Then([&] { ModalScript::Click(w, L"installbtn"); });  // the window closes
  });
  EXPECT_EQ(chosen, (std::vector<int>{301, 302}));
  // The request may arrive after the window has closed, so the test waits for it first.
  ASSERT_TRUE(simulator_.WaitForRequests(1, 10s));
  const auto requests = simulator_.RequestsTo(webservices::kDataServiceUrl);
  ASSERT_EQ(requests.size(), 1u);
  // The body is compared byte for byte.
  EXPECT_EQ(requests.front().body, "JsonData={\"code\":\"10022\",\"GameId\":10212}");
}

// Closing hands back no ids and sends no request.
TEST_F(InstallEnvironmentTest, ClosingHandsBackNothing) {
  const std::vector<int> chosen = Run(20002, [&](ui::WindowImplBase& w) {
    script_.Then([&] { ModalScript::Click(w, L"closeButton"); });
  });
  EXPECT_TRUE(chosen.empty());
  EXPECT_TRUE(simulator_.RequestsTo(webservices::kDataServiceUrl).empty());
}

// For a game the registry lacks, the list is empty and the title is empty.
TEST_F(InstallEnvironmentTest, AGameTheRegistryLacksShowsNoList) {
  Run(30000, [&](ui::WindowImplBase& w) {
    ui::PaintManager& pm = w.GetPaintManager();
    EXPECT_EQ(pm.FindControlAs<ui::Container>(L"listInstallEnvironmentLayoutUI")->GetCount(), 0);
    EXPECT_EQ(pm.FindControl(L"gamename")->GetText(), L"");
    script_.Then([&] { ModalScript::Click(w, L"closeButton"); });
  });
}

}  // namespace
}  // namespace client_ui
