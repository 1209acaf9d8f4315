// The running Parvolo program with a saved account that signs in by itself at start: the web
// sign-in page replaces the start page for a moment, then the start page comes back, now
// signed in; the sign-in has its log line.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "foundation/setting_store.h"
#include "foundation/text_conversions.h"
#include "platform/win/paths.h"
#include "tests/programs/parvolo/program_copy.h"
#include "tests/support/gui_session.h"
#include "tests/support/program_run.h"
#include "tests/support/script_files.h"
#include "tests/support/wait_until.h"
#include "tools/platform-sim/account_users.h"
#include "tools/platform-sim/simulator.h"
#include "webservices/account_requests.h"
#include "webservices/service_endpoints.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using test_support::WaitUntil;

constexpr char kHomePage[] = "/Html/HomePage/HomePageHtml/homepage.html";
constexpr char kWebSignInPage[] = "/LayerLogin/BoxLoginInfo.aspx";

// The positions, in the sites listener's order, of the pages served whose path ends with `path`.
std::vector<std::size_t> Served(const platform_sim::Simulator& sim, const std::string& path) {
  std::vector<std::size_t> at;
  const auto requests = sim.Requests();
  std::size_t position = 0;
  for (const auto& request : requests) {
    if (request.service != "sites") continue;
    const std::string_view served = request.Path();
    if (served.size() >= path.size() && served.substr(served.size() - path.size()) == path) at.push_back(position);
    ++position;
  }
  return at;
}

// Every request the simulator took, a line each, for a failure's message.
std::string RequestList(const platform_sim::Simulator& sim) {
  std::string list = "requests taken by the simulator:\n";
  for (const auto& request : sim.Requests()) list += "  " + request.service + " " + std::string(request.Path()) + "\n";
  return list;
}

TEST(AutomaticSignIn, TheStartPageComesBackSignedIn) {
  ASSERT_TRUE(test_support::StartGuiSession());
  platform_sim::Simulator sim;
  platform_sim::SimulatorOptions options;
  options.settings_file = webservices::DefaultServiceEndpointsPath();
  ASSERT_TRUE(sim.Start(options));
  platform_sim::PublishDemoAccounts(sim);
  foundation::AccountSetting account;
  account.userName = L"demo@parvolo.test";
  account.passWord = foundation::Utf8ToWide(webservices::Md5Hex("parvolo123"));
  account.isRemeberMe = true;
  account.isAutoLogin = true;
  foundation::SettingStore::Instance().SaveAccount(account);

  test_support::StartedProgram parvolo(test_support::CopyProgram(PARVOLO_PROGRAM, PARVOLO_WEB_EXTENSION_FILE), {}, {},
                                       win::ParvoloRoot() / "run");
  // Start-up (the web engine, the client core) takes long on a busy machine.
  const auto window = test_support::FindWindowByClass(L"VantoParvoloUIMainFrame", 120s);
  ASSERT_TRUE(window) << parvolo.Errors();
  ASSERT_TRUE(WaitUntil([&] { return !Served(sim, kWebSignInPage).empty(); }, 90s))
      << parvolo.Errors() << RequestList(sim);
  EXPECT_NE(parvolo.Errors().find("signed in: user "), std::string::npos) << parvolo.Errors();
  // Neither the password nor its digest is logged.
  EXPECT_EQ(parvolo.Errors().find("parvolo123"), std::string::npos);
  EXPECT_EQ(parvolo.Errors().find(webservices::Md5Hex("parvolo123")), std::string::npos);
  // The start page is asked for again after the sign-in page, by the program itself, and it
  // is the page the view ends on (its script then finds the user signed in).
  EXPECT_TRUE(WaitUntil(
      [&] {
        const auto home = Served(sim, kHomePage);
        return !home.empty() && home.back() > Served(sim, kWebSignInPage).back();
      },
      60s))
      << parvolo.Errors() << RequestList(sim);
  const std::string homeLoaded = "page loaded: " + sim.BaseUrl("sites") + "/" + kHomePage;
  EXPECT_TRUE(WaitUntil(
      [&] {
        const std::string log = parvolo.Errors();
        const std::size_t finished = log.find("web sign-in finished");
        return finished != std::string::npos && log.find(homeLoaded, finished) != std::string::npos;
      },
      60s))
      << homeLoaded << "\n" << parvolo.Errors();
  std::this_thread::sleep_for(1s);  // let it paint
  test_support::ScreenshotWindow(*window, fs::path(testing::TempDir()) / "parvolo-automatic-sign-in.png");
  sim.Stop();
}

}  // namespace
