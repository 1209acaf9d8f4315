// The client core after damaged database files were moved aside at start: the catalogue is
// fetched again, installed games are scanned, downloads come back from their status folders,
// and the user is told once.
#include <gtest/gtest.h>
#include <libtorrent/add_torrent_params.hpp>
#include <libtorrent/write_resume_data.hpp>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/app_folders.h"
#include "foundation/registry_helpers.h"
#include "foundation/text_conversions.h"
#include "games/client_core.h"
#include "games/downloader_registry.h"
#include "games/install_started_mark.h"
#include "games/local_game_database.h"
#include "games/product_types.h"
#include "games/uninstall_removal.h"
#include "games/status_folder.h"
#include "games/userdata_database.h"
#include "platform/bt/resume_file.h"
#include "platform/win/paths.h"
#include "platform/win/registry_repair.h"
#include "tests/games/client_core_support.h"
#include "tests/support/log_capture.h"
#include "tests/support/registry_values.h"
#include "tests/support/simulator_endpoints.h"
#include "tools/platform-sim/families/catalogue_family.h"

namespace games {
namespace {

namespace fs = std::filesystem;

fs::path UserDataFile(const wchar_t* name) {
  return *win::ToHostPath(foundation::GetUserDataFolder() + L"\\" + name);
}

std::string Scalar(const fs::path& file, const char* sql) {
  sqlite3* handle = nullptr;
  sqlite3_stmt* statement = nullptr;
  std::string value;
  // The core's request worker may be saving the task list (resuming the queued downloads).
  if (sqlite3_open_v2(file.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
      sqlite3_busy_timeout(handle, 10000) == SQLITE_OK &&
      sqlite3_prepare_v2(handle, sql, -1, &statement, nullptr) == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW &&
      sqlite3_column_text(statement, 0) != nullptr) {
    value = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
  }
  sqlite3_finalize(statement);
  sqlite3_close_v2(handle);
  return value;
}

std::vector<std::string> SetAsideFiles() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(UserDataFile(L"x").parent_path())) {
    const std::string name = entry.path().filename().string();
    if (name.find(".damaged-") != std::string::npos) names.push_back(name);
  }
  return names;
}

class DatabaseRefillNet : public ClientCoreTest {
 protected:
  void SetUp() override {
    ClientCoreTest::SetUp();
    ASSERT_TRUE(test_support::StartSimulatedServices(simulator_));
    test_support::UseShortTimeouts();
    catalogue_ = simulator_.Family<platform_sim::CatalogueFamily>();
    ASSERT_NE(catalogue_, nullptr);
    catalogue_->SetVersion(5);
    catalogue_->SetGames({platform_sim::CatalogueFamily::SampleGame(10001),
                          platform_sim::CatalogueFamily::SampleGame(10002),
                          platform_sim::CatalogueFamily::SampleGame(10003)});
  }
  void TearDown() override {
    ClientCoreTest::TearDown();
    DownloaderRegistry::Instance().ReleaseAll();
    test_support::StopSimulatedServices(simulator_);
  }

  platform_sim::Simulator simulator_;
  platform_sim::CatalogueFamily* catalogue_ = nullptr;
};

TEST_F(DatabaseRefillNet, DamagedFilesAreMadeAgainFromWhatIsKnownAndTheUserIsToldOnce) {
  // Game 10001 is installed, game 10002 half downloaded (its status folder is there).
  const test_support::TestFolder installed(L"Installed10001");
  test_support::SetRegistryString(win::HKEY_CURRENT_USER, L"SOFTWARE\\TesselClient\\Games\\10001", L"Path",
                                  installed.windows);
  fs::create_directories(*HostPathOf(StatusFolderOf("g_10002")));
  fs::create_directories(*HostPathOf(StatusFolderOf("g_99999")));  // no such product: ignored

  fs::create_directories(UserDataFile(L"x").parent_path());
  for (const wchar_t* name : {LocalGameDatabase::kFileName, UserdataDatabase::kFileName}) {
    test_support::WriteFile(UserDataFile(name), std::string(6000, '\x5a'));
  }

  test_support::LogCapture log;
  BoxAnswers answers("okButton");
  ClientCore& core = MakeCore();
  core.Init();
  ASSERT_EQ(answers.texts.size(), 1u);
  EXPECT_EQ(answers.texts[0], L"本地数据文件已损坏，已重新建立。");
  EXPECT_EQ(SetAsideFiles().size(), 2u);
  EXPECT_EQ(log.LinesWith("moved aside as").size(), 2u) << log.Text();
  EXPECT_EQ(log.LinesWith("local data made again: 3 games in the catalogue, 1 installed, 1 downloads").size(), 1u)
      << log.Text();
  // The catalogue came again and is in the new file; the installed game leads the recent list.
  EXPECT_NE(registry_.FindGame(10003), nullptr);
  EXPECT_EQ(Scalar(UserDataFile(LocalGameDatabase::kFileName), "SELECT count(*) FROM Games"), "3");
  EXPECT_EQ(Scalar(UserDataFile(LocalGameDatabase::kFileName), "SELECT ver FROM Version"), "5");
  ASSERT_NE(core.FindTaskOfGame(10002), nullptr);
  EXPECT_EQ(core.FindTaskOfGame(10002)->downloadFolder, downloads_.windows + L"\\");
  EXPECT_EQ(Scalar(UserDataFile(UserdataDatabase::kFileName), "SELECT group_concat(taskID) FROM DownloadList"),
            "g_10002");
  const std::vector<int> recent = core.Management()->RecentGames();
  EXPECT_NE(std::find(recent.begin(), recent.end(), 10001), recent.end());
  // Nobody asked for the half-done download in this run: it waits, paused, for the person.
  const auto recovered = core.FindTaskOfGame(10002);
  core.Shutdown();  // every start the core posted has run
  EXPECT_EQ(recovered->taskStatus, kTaskPaused);
  EXPECT_EQ(recovered->downloader, nullptr);
  EXPECT_EQ(registry_.FindGame(10002)->status, kStatusNotInstalled);
  core_.reset();

  // The next start finds sound files: nothing more is moved aside.
  EXPECT_TRUE(LocalGameDatabase::Make(foundation::GetUserDataFolder())->ReadVersion() == 5);
  auto userdata = UserdataDatabase::Make(foundation::GetUserDataFolder());
  TaskMap tasks;
  EXPECT_TRUE(userdata->LoadTasks(tasks));
  ASSERT_EQ(tasks.count("g_10002"), 1u);
  EXPECT_EQ(tasks["g_10002"]->taskStatus, kTaskPaused);  // and at the next start still
  EXPECT_TRUE(userdata->SetAsidePath().empty());
  EXPECT_EQ(SetAsideFiles().size(), 2u);
}

// Resume data of a download that has every one of its pieces (or, `complete` false, half).
void WriteResumeData(const std::string& key, bool complete) {
  lt::add_torrent_params params;
  lt::sha1_hash hash;
  std::fill(hash.begin(), hash.end(), static_cast<char>(key.back()));
  params.info_hashes = lt::info_hash_t(hash);
  params.have_pieces.resize(8, complete);
  if (!complete) params.have_pieces.set_bit(0);
  const std::vector<char> bytes = lt::write_resume_data_buf(params);
  const fs::path folder = *HostPathOf(StatusFolderOf(key));
  fs::create_directories(folder);
  test_support::WriteFile(bt::ResumeFileOf(folder, params.info_hashes), std::string(bytes.begin(), bytes.end()));
}

// userdata.dat deleted (not damaged): the downloads come back from their status folders, but
// not one that was complete (its game installed, then uninstalled), and a complete one whose
// installer never ended comes back finished and marked; nobody is asked anything.
TEST_F(DatabaseRefillNet, ADeletedUserdataFileBringsBackWhatTheStatusFoldersHold) {
  const struct {
    const char* key;
    bool resume;      // resume data there
    bool complete;    // every piece done
    bool installing;  // an installer started and never seen to end
    bool revived;
    int status;
    bool cutShort;
  } cases[] = {
      {"g_10001", true, false, false, true, kTaskPaused, false},   // half downloaded
      {"g_10002", true, true, false, false, 0, false},             // done, installed, uninstalled
      {"g_10003", true, true, true, true, kTaskFinished, true},    // done, its setup cut short
  };
  for (const auto& c : cases) {
    if (c.resume) WriteResumeData(c.key, c.complete);
    if (c.installing) test_support::WriteFile(*HostPathOf(InstallMarkOf(c.key)), "");
  }
  ASSERT_FALSE(fs::exists(UserDataFile(UserdataDatabase::kFileName)));

  test_support::LogCapture log;
  BoxAnswers answers("okButton");
  ClientCore& core = MakeCore();
  core.Init();
  EXPECT_TRUE(answers.texts.empty());
  EXPECT_EQ(log.Count("userdata.dat was missing: 2 downloads found again"), 1) << log.Text();
  std::vector<std::shared_ptr<DownloadTaskInfo>> tasks;
  for (const auto& c : cases) tasks.push_back(core.Management()->FindTask(c.key));
  core.Shutdown();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].key);
    ASSERT_EQ(tasks[i] != nullptr, cases[i].revived);
    if (!tasks[i]) continue;
    EXPECT_EQ(tasks[i]->taskStatus, cases[i].status);
    EXPECT_EQ(tasks[i]->installCutShort, cases[i].cutShort);
  }
  core_.reset();
  // The next start loads them from the new userdata.dat, the mark read again.
  GameRegistry registry;
  GameManagement next(registry);
  next.Load(foundation::GetUserDataFolder());
  EXPECT_FALSE(next.UserdataWasMissing());
  ASSERT_NE(next.FindTask("g_10003"), nullptr);
  EXPECT_TRUE(next.FindTask("g_10003")->installCutShort);
  EXPECT_EQ(next.FindTask("g_10002"), nullptr);
}

// A damaged registry store is moved aside when first opened and the user is told once; the
// registry works on in a new store.
TEST_F(DatabaseRefillNet, ADamagedRegistryStoreIsMovedAsideAndTheUserIsToldOnce) {
  test_support::ScopedRoot fresh;  // a store this process has not opened yet
  const fs::path store = fresh.path() / "registry" / "HKCU.db";
  fs::create_directories(store.parent_path());
  test_support::WriteFile(store, std::string(6000, '\x5a'));

  test_support::LogCapture log;
  BoxAnswers answers("okButton");
  ClientCore& core = MakeCore();
  core.Init();
  ASSERT_EQ(answers.texts.size(), 1u);
  EXPECT_EQ(answers.texts[0], L"本地数据文件已损坏，已重新建立。");
  std::vector<std::string> aside;
  for (const auto& entry : fs::directory_iterator(store.parent_path())) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("HKCU.db.damaged-", 0) == 0 && name.find("-wal") == std::string::npos &&
        name.find("-shm") == std::string::npos)
      aside.push_back(name);
  }
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_TRUE(test_support::ReadFile(store.parent_path() / aside[0]) == std::string(6000, '\x5a'));
  EXPECT_EQ(log.LinesWith("registry store").size(), 1u) << log.Text();
  EXPECT_TRUE(win::TakeSetAsideRegistryStores().empty()) << "told once";
  test_support::SetRegistryString(win::HKEY_CURRENT_USER, L"SOFTWARE\\TesselClient\\Games\\10001", L"Path", L"C:\\G");
  EXPECT_EQ(test_support::ReadFile(store).substr(0, 15), "SQLite format 3");
  core.Shutdown();
  core_.reset();
}

// A damaged registry store loses the per-game keys: each game that Caskel or Tarrow installed
// comes back from its folder under the download folder's "Games\" when the folder holds the
// game's program; a game of its own setup keeps its record in its own setup's key, not ours.
TEST_F(DatabaseRefillNet, AfterADamagedRegistryStoreInstalledPackageGamesComeBackFromTheirFolders) {
  Json::Value own_setup = platform_sim::CatalogueFamily::SampleGame(10003);
  own_setup["NGD_InstallType"] = 0;
  catalogue_->SetGames({platform_sim::CatalogueFamily::SampleGame(10001),
                        platform_sim::CatalogueFamily::SampleGame(10002), own_setup});
  test_support::ScopedRoot fresh;  // a store this process has not opened yet
  const fs::path store = fresh.path() / "registry" / "HKCU.db";
  fs::create_directories(store.parent_path());
  test_support::WriteFile(store, std::string(6000, '\x5a'));
  const std::wstring games = GamesFolderOfDownloads();
  ASSERT_FALSE(games.empty());
  struct Folder {
    const wchar_t* name;
    bool with_program;
  };
  for (const Folder& folder : {Folder{L"Game10001", true}, Folder{L"Game10002", false}, Folder{L"Game10003", true}}) {
    const fs::path host = *win::ToHostPath(games + folder.name);
    fs::create_directories(host / "bin");
    test_support::WriteFile(host / "bin" / "readme.txt", "x");
    if (folder.with_program) test_support::WriteFile(host / "bin" / "launcher.exe", "MZ");
  }

  test_support::LogCapture log;
  BoxAnswers answers("okButton");
  ClientCore& core = MakeCore();
  core.Init();
  ASSERT_EQ(answers.texts.size(), 1u);
  EXPECT_EQ(answers.texts[0], L"本地数据文件已损坏，已重新建立。");
  EXPECT_EQ(foundation::ReadRegStringW(win::HKEY_CURRENT_USER, L"SOFTWARE\\TesselClient\\Games\\10001", L"Path"),
            games + L"Game10001\\");
  for (const wchar_t* other : {L"10002", L"10003"}) {
    EXPECT_EQ(foundation::ReadRegStringW(win::HKEY_CURRENT_USER, std::wstring(L"SOFTWARE\\TesselClient\\Games\\") + other,
                                         L"Path"),
              L"")
        << foundation::WideToUtf8(other);
  }
  EXPECT_EQ(core.InstalledIds(), std::vector<int>{10001});
  {
    auto lock = registry_.Lock();
    ASSERT_NE(registry_.FindGame(10001), nullptr);
    EXPECT_EQ(registry_.FindGame(10001)->status, kStatusInstalled);
    EXPECT_EQ(registry_.FindGame(10001)->installpath, games + L"Game10001\\");
    EXPECT_NE(registry_.FindGame(10002)->status, kStatusInstalled);
  }
  EXPECT_EQ(log.LinesWith("found installed").size(), 1u) << log.Text();
  EXPECT_EQ(log.LinesWith("local data made again: 3 games in the catalogue, 1 installed").size(), 1u) << log.Text();
  core.Shutdown();
  core_.reset();
}

}  // namespace
}  // namespace games
