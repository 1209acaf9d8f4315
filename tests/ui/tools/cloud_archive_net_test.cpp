// The cloud-save window against the simulator's document service: the views with and
// without backups, an upload, a failed upload, a restore, and an archive that is not ours.
#include "ui/tools/cloud_archive.h"

#include <gtest/gtest.h>

#include "foundation/text_conversions.h"
#include "platform/ui/progress.h"
#include "tests/support/save_folder_files.h"
#include "tests/support/scoped_root.h"
#include "tests/ui/tools/modal_script.h"
#include "tools/platform-sim/families/cloud_save_family.h"
#include "tools/platform-sim/simulator.h"
#include "ui/tools/modal_popup.h"
#include "webservices/curl_global.h"
#include "webservices/service_endpoints.h"
#include "webservices/service_settings.h"

namespace client_ui {
namespace {

using namespace std::chrono_literals;
using test_support::HostOf;
using test_support::ModalScript;
using Tree = std::map<std::string, std::string>;

// The game id also names the archive, as 42.zip.
constexpr int kGame = 42;
constexpr const char* kUser = "u1001";

class CloudArchiveTest : public testing::Test {
 protected:
  void SetUp() override {
    // curl must be initialised before the simulator and the window make requests.
    ASSERT_TRUE(webservices::InitializeCurl());
    platform_sim::SimulatorOptions options;
    options.settings_file = webservices::DefaultServiceEndpointsPath();
    ASSERT_TRUE(simulator_.Start(options));
    // The cloud-save part of the simulator, through which tests add backups and read what was
    // uploaded.
    family_ = simulator_.Family<platform_sim::CloudSaveFamily>();
    ASSERT_NE(family_, nullptr);
    base_ = "C:\\cache\\";
    game_.id = kGame;
    game_.gameName = L"星海远航";
    // The save folder's name is converted to the ANSI code page, so the window gets a narrow,
    // ANSI-encoded path.
    game_.savedataFolder = "C:\\games\\" + foundation::WideToAnsi(L"存档");
  }
  void WriteSaves(const Tree& files) {
    // Each file is written under the host folder behind the game's save path.
    for (const auto& [name, bytes] : files) test_support::WriteHostFile(HostOf(game_.savedataFolder) / name, bytes);
  }
  Tree Saves() const { return test_support::FolderTree(HostOf(game_.savedataFolder)); }
  void AddServerBackup(const Tree& files, bool rightMd5) {
    const std::filesystem::path zip = HostOf("C:\\made\\upload.zip");
    std::vector<std::pair<std::string, std::string>> entries;
    // Entries sit under the 存档/ folder inside the zip and are stored with ANSI names.
    for (const auto& [name, bytes] : files) entries.emplace_back(foundation::Utf8ToAnsi("存档/" + name), bytes);
    ASSERT_TRUE(test_support::WriteZip(zip, entries));
    const std::string bytes = test_support::ReadHostFile(zip);
    // A wrong checksum is 32 zeros, which makes the backup fail the window's check in the NotOurs
    // case.
    const std::string md5 = rightMd5 ? platform_sim::Md5Hex(bytes) : std::string(32, '0');
    family_->AddBackup(kUser, std::to_string(kGame), "42.zip", bytes, md5);
  }
  // Opens the window; `steps` run once it is up, the last one should close it.
  void Run(std::function<void(ui::WindowImplBase&)> steps) {
    // The pause before upload is set to zero, so an upload starts at once.
    webservices::CloudSaveOptions options = webservices::LoadCloudSaveOptions();
    options.pause_before_upload = 0ms;
    auto* window = new CloudArchive(game_, kUser, base_, std::move(options));
    script_.On(L"CloudArchive", [&](ui::WindowImplBase& w) {
      steps(w);
      script_.Start();
    });
    // The popup deletes the window itself, so the test must not use `window` after this call.
    EXPECT_TRUE(RunModalPopup(*window, nullptr));  // deletes itself
  }
  static ui::Control* Find(ui::WindowImplBase& w, const wchar_t* name) {
    return w.GetPaintManager().FindControl(name);
  }
  static bool Shown(ui::WindowImplBase& w, const wchar_t* name) { return Find(w, name)->IsVisible(); }
  // The outcome label is empty until an action finishes, so the tests use a non-empty label as
  // their "done" signal.
  static std::wstring Outcome(ui::WindowImplBase& w) { return Find(w, L"outcomeLabel")->GetText(); }

  test_support::ScopedRoot root_;
  platform_sim::Simulator simulator_;
  platform_sim::CloudSaveFamily* family_ = nullptr;
  games::GameInfo game_;
  std::string base_;
  ModalScript script_;
};

TEST_F(CloudArchiveTest, WithoutCloudBackupsOffersTheFirstUploadOnly) {
  // A local backup exists, but with no cloud backup neither restore button shows.
  test_support::WriteHostFile(HostOf(base_ + "backup\\42.zip"), "a local backup");
  Run([&](ui::WindowImplBase& w) {
    EXPECT_EQ(Find(w, L"gamenamelabel")->GetText(), L"《星海远航》 - 存档");
    EXPECT_TRUE(Shown(w, L"btnUpMin"));
    EXPECT_TRUE(Find(w, L"btnUpMin")->IsEnabled());
    for (const wchar_t* label : {L"noCloudArchiveTipsLabel1", L"noCloudArchiveTipsLabel2", L"noCloudArchiveTipsLabel3"}) {
      EXPECT_TRUE(Shown(w, label));
    }
    for (const wchar_t* hidden : {L"btnUpBig", L"btnDownLoad", L"restoreLocalBackupButton", L"uploadingTips",
                                  L"localBackupTipLabel"}) {
      EXPECT_FALSE(Shown(w, hidden)) << ui::ToUtf8(hidden);
    }
    script_.Then([&] { ModalScript::Click(w, L"closeButton"); });
  });
}

TEST_F(CloudArchiveTest, UploadShowsTheNewBackup) {
  WriteSaves({{"slot1.sav", "level 7"}});
  Run([&](ui::WindowImplBase& w) {
    script_.Then([&] { ModalScript::Click(w, L"btnUpMin"); });
    script_.When([&] { return !Outcome(w).empty(); }, [&] {
      EXPECT_EQ(Outcome(w), L"存档已上传到云端");
      EXPECT_TRUE(Shown(w, L"btnUpBig"));
      EXPECT_TRUE(Shown(w, L"btnDownLoad"));
      EXPECT_FALSE(Shown(w, L"btnUpMin"));
      EXPECT_EQ(Find(w, L"uploadingTips")->GetText(), L"最后存档时间");
      const auto backups = family_->Backups(kUser, std::to_string(kGame));
      ASSERT_EQ(backups.size(), 1u);
      // The time shown is the backup time the service recorded.
      EXPECT_EQ(Find(w, L"ProgressValue")->GetText(), foundation::Utf8ToWide(backups.back().time));
      EXPECT_TRUE(Find(w, L"restoreLocalBackupButton")->IsEnabled());  // the upload left one
      EXPECT_TRUE(Find(w, L"closeButton")->IsEnabled());
      // The progress bar is back at 0 once the upload is done.
      EXPECT_EQ(w.GetPaintManager().FindControlAs<ui::Progress>(L"upprogress")->GetValue(), 0);
      ModalScript::Click(w, L"closeButton");
    });
  });
}

TEST_F(CloudArchiveTest, AFailedUploadEndsTheBusyViewAndKeepsNoBackup) {
  WriteSaves({{"slot1.sav", "level 7"}});
  platform_sim::ScriptedReply reply;
  reply.status = 500;
  reply.body = "server error";
  // Every upload request to the document service now gets status 500.
  simulator_.Script(webservices::kDocumentUploadUrl, reply);
  Run([&](ui::WindowImplBase& w) {
    script_.Then([&] { ModalScript::Click(w, L"btnUpMin"); });
    script_.When([&] { return !Outcome(w).empty(); }, [&] {
      EXPECT_EQ(Outcome(w), L"上传失败，云端存档保持不变");
      EXPECT_TRUE(Shown(w, L"btnUpMin"));
      EXPECT_TRUE(Find(w, L"btnUpMin")->IsEnabled());
      EXPECT_TRUE(Find(w, L"closeButton")->IsEnabled());
      ModalScript::Click(w, L"closeButton");
    });
  });
  EXPECT_TRUE(family_->Backups(kUser, std::to_string(kGame)).empty());
  // The failed upload left the local saves untouched.
  EXPECT_EQ(Saves(), (Tree{{"slot1.sav", "level 7"}}));
}

struct RestoreCase {
  const char* name;
  bool rightMd5;
  const wchar_t* outcome;
  // The save folder's expected contents after the restore.
  Tree saves;  // the save folder afterwards
};

void PrintTo(const RestoreCase& c, std::ostream* os) { *os << c.name; }

class CloudRestore : public CloudArchiveTest, public testing::WithParamInterface<RestoreCase> {};

TEST_P(CloudRestore, RestoresOnlyOurArchive) {
  const RestoreCase& c = GetParam();
  // The local save is level 3 and the server holds level 9 plus a second slot, so the result shows
  // which side won.
  WriteSaves({{"slot1.sav", "level 3"}});
  AddServerBackup({{"slot1.sav", "level 9"}, {"slot2.sav", "new"}}, c.rightMd5);
  Run([&](ui::WindowImplBase& w) {
    EXPECT_TRUE(Shown(w, L"btnDownLoad"));
    script_.Then([&] { ModalScript::Click(w, L"btnDownLoad"); });
    script_.When([&] { return !Outcome(w).empty(); }, [&] {
      EXPECT_EQ(Outcome(w), c.outcome);
      EXPECT_TRUE(Find(w, L"btnDownLoad")->IsEnabled());
      EXPECT_TRUE(Find(w, L"closeButton")->IsEnabled());
      ModalScript::Click(w, L"closeButton");
    });
  });
  EXPECT_EQ(Saves(), c.saves);
}

INSTANTIATE_TEST_SUITE_P(
    Archives, CloudRestore,
    testing::Values(RestoreCase{"Ours", true, L"存档已恢复到游戏", {{"slot1.sav", "level 9"}, {"slot2.sav", "new"}}},
                    RestoreCase{"NotOurs", false, L"恢复失败，游戏存档保持不变", {{"slot1.sav", "level 3"}}}),
    [](const testing::TestParamInfo<RestoreCase>& info) { return std::string(info.param.name); });

// A game installed after its catalogue entry was read keeps its save folder relative to the
// install folder it did not have then: the window reads the saves below the install folder.
TEST_F(CloudArchiveTest, UploadsTheSavesBelowTheInstallFolderOfAGameInstalledLater) {
  // A relative save folder is joined to the install path, so the saves are read from
  // C:\Games\CloudIsland\saves.
  game_.savedataFolder = "saves";
  game_.installpath = L"C:\\Games\\CloudIsland\\";
  test_support::WriteHostFile(HostOf("C:\\Games\\CloudIsland\\saves\\slot1.sav"), "first save");
  Run([&](ui::WindowImplBase& w) {
    script_.Then([&] { ModalScript::Click(w, L"btnUpMin"); });
    script_.When([&] { return !Outcome(w).empty(); }, [&] {
      EXPECT_EQ(Outcome(w), L"存档已上传到云端");
      ModalScript::Click(w, L"closeButton");
    });
  });
  EXPECT_EQ(family_->Backups(kUser, std::to_string(kGame)).size(), 1u);
}

TEST_F(CloudArchiveTest, NothingToBackUpReturnsToTheIdleView) {
  // No saves are written, so the upload finds nothing to send.
  Run([&](ui::WindowImplBase& w) {
    script_.Then([&] { ModalScript::Click(w, L"btnUpMin"); });
    script_.When([&] { return !Outcome(w).empty(); }, [&] {
      EXPECT_EQ(Outcome(w), L"没有可以上传的存档");
      EXPECT_TRUE(Shown(w, L"btnUpMin"));
      ModalScript::Click(w, L"closeButton");
    });
  });
}

}  // namespace
}  // namespace client_ui
