// The update road for real against the simulator: Parvolo finds a newer client and starts
// ParvoloUpdate, which downloads the offered installer and starts it; and every refusal or
// bad reply, which ends with Parvolo started again with " -su".
#include <gtest/gtest.h>
#include <signal.h>
#include <json/json.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>

#include "foundation/app_folders.h"
#include "foundation/main_window_messages.h"
#include "foundation/text_conversions.h"
#include "platform/win/message_queue.h"
#include "platform/win/paths.h"
#include "platform/win/window_manager.h"
#include "tests/support/program_run.h"
#include "tests/support/scoped_root.h"
#include "tests/support/script_files.h"
#include "tests/support/wait_until.h"
#include "tools/platform-sim/client_update_offer.h"
#include "tools/platform-sim/families/client_version_family.h"
#include "tools/platform-sim/simulator.h"
#include "updater/update_cache.h"
#include "webservices/service_settings.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_support::WaitUntil;

std::string FolderText(const std::wstring& windows_folder) {
  std::string text;
  std::error_code ec;
  const auto folder = win::ToHostPath(windows_folder);
  if (!folder) return text;
  for (const auto& entry : fs::directory_iterator(*folder, ec))
    if (entry.is_regular_file()) text += test_support::ReadFile(entry.path());
  return text;
}

std::string MainLog() { return FolderText(foundation::GetLogFolder()); }
std::string UpdateLog() { return FolderText(foundation::GetAppDataFolder() + L"updatelog\\"); }
fs::path SetupRecord() { return win::ParvoloRoot() / "client-setup.log"; }
fs::path UpdateCache() { return *win::ToHostPath(foundation::GetCacheFolder() + L"update_cache\\"); }

class UpdaterE2eTest : public testing::Test {
 protected:
  void SetUp() override {
    platform_sim::SimulatorOptions options;
    options.settings_file = win::ParvoloRoot() / "services.json";
    ASSERT_TRUE(sim_.Start(options));
    offer_.version = PARVOLO_CLIENT_SETUP_VERSION;
    offer_.installer = PARVOLO_CLIENT_SETUP;
    url_ = platform_sim::OfferClientUpdate(sim_, root_.path() / "offer", offer_);
    ASSERT_FALSE(url_.empty());
    AddSettings();
  }
  void TearDown() override {
    // The main program started again is no child of this test: it is found by its root and
    // ended in order (SIGTERM closes it like its exit message), else killed.
    for (const pid_t pid : MainProgramsOfThisRoot()) {
      ::kill(pid, SIGTERM);
      if (!WaitUntil([pid] { return ::kill(pid, 0) != 0; }, 20s)) {
        ADD_FAILURE() << "the main program " << pid << " did not end on SIGTERM";
        ::kill(pid, SIGKILL);
      }
    }
    sim_.Stop();
  }

  // The main programs running with this test's root.
  static std::vector<pid_t> MainProgramsOfThisRoot() {
    std::vector<pid_t> found;
    const std::string root_entry = "PARVOLO_ROOT=" + win::ParvoloRoot().string();
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
      const std::string name = entry.path().filename().string();
      if (name.find_first_not_of("0123456789") != std::string::npos) continue;
      if (fs::read_symlink(entry.path() / "exe", ec) != fs::path(PARVOLO_PROGRAM)) continue;
      const std::string environment = test_support::ReadFile(entry.path() / "environ");
      std::istringstream entries(environment);
      for (std::string line; std::getline(entries, line, '\0');) {
        if (line == root_entry) found.push_back(static_cast<pid_t>(std::stol(name)));
      }
    }
    return found;
  }

  // The BitTorrent engine of the main program kept local, a short stall limit for the
  // installer download.
  void AddSettings() {
    const fs::path file = win::ParvoloRoot() / "services.json";
    Json::Value settings;
    std::istringstream text(test_support::ReadFile(file));
    ASSERT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), text, &settings, nullptr));
    settings["BitTorrentLocalAddress"] = "127.0.0.4";
    settings["UpdateStallTimeoutMs"] = 300;
    test_support::WriteFile(file, Json::writeString(Json::StreamWriterBuilder(), settings));
  }

  void Offer(const std::string& version, const std::string& url) {
    sim_.Family<platform_sim::ClientVersionFamily>()->SetNewestClient(version, url);
  }
  void ScriptInstaller(platform_sim::ScriptedReply reply) {
    reply.body = test_support::ReadFile(PARVOLO_CLIENT_SETUP);
    reply.use = platform_sim::ScriptUse::Always;
    sim_.Script(platform_sim::Route{platform_sim::kPackageService, "/" + offer_.file_name}, reply);
  }
  std::size_t VersionRequests() const {
    std::size_t count = 0;
    for (const auto& request : sim_.RequestsTo(webservices::kDataServiceUrl))
      if (request.body.find("10010") != std::string::npos) ++count;
    return count;
  }

  test_support::ScopedRoot root_;
  platform_sim::Simulator sim_;
  platform_sim::ClientUpdateOffer offer_;
  std::string url_;
};

TEST_F(UpdaterE2eTest, ParvoloHandsOverAndTheOfferedInstallerRuns) {
  test_support::StartedProgram parvolo(PARVOLO_PROGRAM, {}, {}, root_.path() / "parvolo");
  EXPECT_EQ(parvolo.Wait(60s), 0) << parvolo.Errors();
  // The installer may still be writing its record when the file appears.
  ASSERT_TRUE(WaitUntil([] {
    const std::string record = fs::exists(SetupRecord()) ? test_support::ReadFile(SetupRecord()) : "";
    return !record.empty() && record.back() == '\n';
  }, 60s))
      << UpdateLog() << parvolo.Errors();
  // Started once, without arguments, in the update cache folder.
  EXPECT_EQ(test_support::ReadFile(SetupRecord()), "ran in " + UpdateCache().string() + " with 0 arguments\n");
  EXPECT_NE(MainLog().find("the update program takes over"), std::string::npos) << MainLog();
  // The update program's log reaches its file by the time it ends.
  EXPECT_TRUE(WaitUntil([] { return UpdateLog().find("the installer started") != std::string::npos; }, 30s))
      << UpdateLog();
  EXPECT_EQ(VersionRequests(), 2u);  // the main program's check and the update program's
  EXPECT_EQ(test_support::ReadFile(UpdateCache() / offer_.file_name),
            test_support::ReadFile(PARVOLO_CLIENT_SETUP));
  // The main program is not started again.
  std::this_thread::sleep_for(1500ms);
  EXPECT_EQ(UpdateLog().find("started again"), std::string::npos) << UpdateLog();
  EXPECT_EQ(win::FindWindowW(foundation::kMainWindowClassName, nullptr), nullptr);
}

class UpdaterFallbackTest;

struct FallbackCase {
  const char* name;
  std::function<void(UpdaterFallbackTest&)> arrange;
  const char* reason;  // in the update program's log
};

void PrintTo(const FallbackCase& c, std::ostream* out) { *out << c.name; }

class UpdaterFallbackTest : public UpdaterE2eTest, public testing::WithParamInterface<FallbackCase> {
 public:
  using UpdaterE2eTest::Offer;
  using UpdaterE2eTest::ScriptInstaller;
  std::string url() const { return url_; }
  int PackagePort() const { return sim_.Port(platform_sim::kPackageService); }
  // The installer served by a second simulator, whose port no endpoint setting names.
  std::string OfferFromAnotherPort() {
    if (!other_.Start()) return {};
    return platform_sim::OfferClientUpdate(other_, root_.path() / "other", offer_);
  }
  // An endpoint setting more.
  void AddSetting(const std::string& name, const std::string& url) {
    const fs::path file = win::ParvoloRoot() / "services.json";
    Json::Value settings;
    std::istringstream text(test_support::ReadFile(file));
    ASSERT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), text, &settings, nullptr));
    settings[name] = url;
    test_support::WriteFile(file, Json::writeString(Json::StreamWriterBuilder(), settings));
  }
  void TearDown() override {
    UpdaterE2eTest::TearDown();
    other_.Stop();
  }

 private:
  platform_sim::Simulator other_;
};

TEST_P(UpdaterFallbackTest, ParvoloStartsAgainWithSkipUpdate) {
  GetParam().arrange(*this);
  test_support::StartedProgram update(PARVOLO_UPDATE_PROGRAM, {}, {}, root_.path() / "update");
  EXPECT_EQ(update.Wait(60s), 0) << update.Errors();
  EXPECT_NE(UpdateLog().find(GetParam().reason), std::string::npos) << UpdateLog();
  EXPECT_NE(UpdateLog().find("the main program started again with -su"), std::string::npos) << UpdateLog();
  ASSERT_TRUE(WaitUntil([] { return MainLog().find("main window ready") != std::string::npos; }, 60s))
      << MainLog() << update.Errors();
  EXPECT_NE(MainLog().find("skipupdate=1"), std::string::npos) << MainLog();
  EXPECT_FALSE(fs::exists(SetupRecord()));
  EXPECT_FALSE(fs::exists(UpdateCache() / offer_.file_name));
}

platform_sim::ScriptedReply Cut(std::size_t bytes, std::chrono::milliseconds stall) {
  platform_sim::ScriptedReply reply;
  reply.delivery = platform_sim::Delivery::PartialThenStall;
  reply.partial_bytes = bytes;
  reply.stall = stall;
  return reply;
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, UpdaterFallbackTest,
    testing::Values(
        FallbackCase{"WrongHost",
                     [](UpdaterFallbackTest& t) {
                       t.Offer("1.0.2.0", "http://localhost:" + std::to_string(t.PackagePort()) + "/ParvoloSetup.exe");
                     },
                     "is not the origin of a service endpoint"},
        FallbackCase{"AnotherPortOfAServiceHost",
                     [](UpdaterFallbackTest& t) {
                       const std::string url = t.OfferFromAnotherPort();
                       ASSERT_FALSE(url.empty());
                       t.Offer("1.0.2.0", url);
                     },
                     "is not the origin of a service endpoint"},
        FallbackCase{"PlainHttpToAnAddressThatIsNotLoopback",
                     [](UpdaterFallbackTest& t) {
                       t.AddSetting("MirrorUrl", "http://192.0.2.10:8080/");
                       t.Offer("1.0.2.0", "http://192.0.2.10:8080/ParvoloSetup.exe");
                     },
                     "plain http to an address that is not loopback"},
        FallbackCase{"Redirect",
                     [](UpdaterFallbackTest& t) {
                       platform_sim::ScriptedReply redirect;
                       redirect.status = 302;
                       t.ScriptInstaller(redirect);
                     },
                     "the server redirects (HTTP status 302)"},
        FallbackCase{"TruncatedFile", [](UpdaterFallbackTest& t) { t.ScriptInstaller(Cut(20000, 0ms)); },
                     "the installer is refused and deleted: the download did not finish"},
        FallbackCase{"WrongVersion", [](UpdaterFallbackTest& t) { t.Offer("1.0.3.0", t.url()); },
                     "the installer's version 1.0.2.0 is not the offered 1.0.3.0"},
        FallbackCase{"MissingUrl", [](UpdaterFallbackTest& t) { t.Offer("1.0.2.0", ""); },
                     "the reply names no download URL"},
        FallbackCase{"FtpUrl", [](UpdaterFallbackTest& t) { t.Offer("1.0.2.0", "ftp://127.0.0.1/ParvoloSetup.exe"); },
                     "not an http or https URL"},
        FallbackCase{"FileUrl", [](UpdaterFallbackTest& t) { t.Offer("1.0.2.0", "file:///bin/true"); },
                     "not an http or https URL"},
        FallbackCase{"VersionDoesNotParse", [](UpdaterFallbackTest& t) { t.Offer("1.0.x", t.url()); },
                     "no newer client"},
        FallbackCase{"NotNewer", [](UpdaterFallbackTest& t) { t.Offer("1.0.0.1", t.url()); }, "no newer client"},
        FallbackCase{"DownloadStalls", [](UpdaterFallbackTest& t) { t.ScriptInstaller(Cut(1024, 20s)); },
                     "the download did not finish"},
        FallbackCase{"DiskFull",
                     [](UpdaterFallbackTest& t) {
                       win::Drive drive;
                       drive.folder = win::ParvoloRoot() / "drive_c";
                       drive.free_bytes = 1000;
                       ASSERT_TRUE(win::SetDrive(L'C', drive));
                       t.ScriptInstaller(Cut(1024, 5s));
                     },
                     "not enough free space"}),
    [](const testing::TestParamInfo<FallbackCase>& info) { return std::string(info.param.name); });

}  // namespace
