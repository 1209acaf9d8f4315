// Damaged database files: each is moved aside (kept, named in the log), a new file takes its
// place and works; a healthy or merely busy file stays where it is.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "games/local_game_database.h"
#include "games/status_folder.h"
#include "games/userdata_database.h"
#include "tests/support/log_capture.h"
#include "tests/support/scoped_root.h"
#include "tests/support/script_files.h"

namespace games {
namespace {

namespace fs = std::filesystem;

// A Windows-style folder; each test reaches the real file through HostFile, which joins a name to
// it with a backslash and dereferences what HostPathOf returns.
const std::wstring kFolder = L"C:\\Parvolo\\userdata";

fs::path HostFile(const std::wstring& name) { return *HostPathOf(kFolder + L"\\" + name); }

// sqlite3_open creates the file if it is absent, which the "wrong schema" damage relies on after
// deleting it. The ASSERT here only returns from this helper, not from the calling test.
void Exec(const fs::path& file, const std::string& sql) {
  sqlite3* handle = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &handle), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(handle, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
  sqlite3_close_v2(handle);
}

GameInfo Game(int id) {
  GameInfo game;
  game.id = id;
  game.gameName = L"游戏" + std::to_wstring(id);
  game.needsSave = true;
  return game;
}

// A healthy file of each kind with enough rows to span many pages.
void WriteHealthyGameList() {
  // Saves 300 games with ids 10000 to 10299; SaveAll is expected to report all 300 as written.
  auto database = LocalGameDatabase::Make(kFolder);
  std::map<int, GameInfo> games;
  for (int id = 10000; id < 10300; ++id) games[id] = Game(id);
  ASSERT_EQ(database->SaveAll(games), 300);
}
// 2000 recent ids, 10000 to 11999, so the file spans many pages; the healthy and busy tests expect
// all 2000 back.
void WriteHealthyUserdata() {
  auto database = UserdataDatabase::Make(kFolder);
  std::vector<int> ids;
  for (int id = 10000; id < 12000; ++id) ids.push_back(id);
  ASSERT_TRUE(database->SaveRecent(ids));
}

// The name is printed with each failed expectation; apply changes the file in place.
struct Damage {
  const char* name;
  std::function<void(const fs::path&)> apply;
};

// Built once and shared by both damaged-file tests, so both kinds of file meet the same four
// damages.
const std::vector<Damage>& Damages() {
  static const std::vector<Damage> damages = {
      {"garbage bytes", [](const fs::path& file) {
         // Keeps the file's size but replaces every byte with one repeated value, so nothing of
         // the original format is left.
         test_support::WriteFile(file, std::string(fs::file_size(file), '\x5a'));
       }},
      {"truncated file", [](const fs::path& file) { fs::resize_file(file, fs::file_size(file) / 3); }},
      {"pages overwritten", [](const fs::path& file) {
         std::string bytes = test_support::ReadFile(file);
         // Overwrites bytes 4096 to 16383 and leaves the first 4096 bytes intact, so the file
         // still starts like a database but its later content is damaged.
         for (std::size_t i = 4096; i < bytes.size() && i < 4096 * 4; ++i) bytes[i] = static_cast<char>(i * 7);
         test_support::WriteFile(file, bytes);
       }},
      {"wrong schema", [](const fs::path& file) {
         // Builds a valid SQLite file with the expected table names but other columns, so the
         // damage lies in the schema rather than in the bytes.
         fs::remove(file);
         Exec(file,
              "CREATE TABLE Games (id INTEGER PRIMARY KEY, name TEXT); CREATE TABLE Version (ver INT);"
              "CREATE TABLE DatabaseVer (ver INTEGER); CREATE TABLE DownloadList (taskID nv, x INT);"
              "CREATE TABLE Recent (gameID INT, extra INT);");
       }},
  };
  return damages;
}

class DatabaseRepairTest : public testing::Test {
 protected:
  void SetUp() override { fs::create_directories(HostFile(L"x").parent_path()); }

  // Checks the file moved aside: it holds what was damaged, and the log names it once.
  static void ExpectSetAside(const ILocalDatabase& database, const std::string& damaged, const char* what,
                             const test_support::LogCapture& log) {
    // Asserted first, because the later lines would look up a host path for an empty path.
    ASSERT_FALSE(database.SetAsidePath().empty()) << what;
    const fs::path aside = *HostPathOf(database.SetAsidePath());
    // The damaged file is kept beside the new one, in the same folder.
    EXPECT_EQ(aside.parent_path(), HostFile(L"x").parent_path()) << what;
    EXPECT_EQ(test_support::ReadFile(aside), damaged) << what;
    // Exactly one log line may name a set-aside file, and it must contain this file's name.
    const auto lines = log.LinesWith("moved aside as");
    ASSERT_EQ(lines.size(), 1u) << log.Text();
    EXPECT_NE(lines[0].find(aside.filename().string()), std::string::npos) << lines[0];
  }

  test_support::ScopedRoot root_;
  test_support::LogCapture log_;
};

TEST_F(DatabaseRepairTest, ADamagedGameListIsMovedAsideAndANewOneWorks) {
  for (const Damage& damage : Damages()) {
    // Each damage starts from an empty folder, so files set aside or rebuilt in an earlier round
    // do not affect this one.
    fs::remove_all(HostFile(L"x").parent_path());
    fs::create_directories(HostFile(L"x").parent_path());
    WriteHealthyGameList();
    damage.apply(HostFile(LocalGameDatabase::kFileName));
    // Read before Make, so ExpectSetAside can check that the set-aside file holds exactly these
    // bytes.
    const std::string damaged = test_support::ReadFile(HostFile(LocalGameDatabase::kFileName));
    // A fresh capture for each round, so only this round's "moved aside" line is counted.
    test_support::LogCapture log;

    auto database = LocalGameDatabase::Make(kFolder);
    std::map<int, GameInfo> games;
    // A damaged file is not reported as a failed load: the load succeeds with no games.
    EXPECT_TRUE(database->LoadGames(games)) << damage.name;
    EXPECT_TRUE(games.empty()) << damage.name;
    ExpectSetAside(*database, damaged, damage.name, log);
    // The new file is a whole one: version 0, rows round-trip.
    EXPECT_EQ(database->ReadVersion(), 0) << damage.name;
    EXPECT_TRUE(database->SaveGame(Game(10001))) << damage.name;
    // Closing and reopening shows that the saved row is really on disk in the new file.
    database.reset();
    EXPECT_TRUE(LocalGameDatabase::Make(kFolder)->LoadGames(games));
    EXPECT_EQ(games.count(10001), 1u) << damage.name;
  }
}

TEST_F(DatabaseRepairTest, ADamagedUserdataFileIsMovedAsideAndANewOneWorks) {
  for (const Damage& damage : Damages()) {
    fs::remove_all(HostFile(L"x").parent_path());
    fs::create_directories(HostFile(L"x").parent_path());
    WriteHealthyUserdata();
    damage.apply(HostFile(UserdataDatabase::kFileName));
    const std::string damaged = test_support::ReadFile(HostFile(UserdataDatabase::kFileName));
    test_support::LogCapture log;

    auto database = UserdataDatabase::Make(kFolder);
    std::vector<int> ids;
    EXPECT_TRUE(database->LoadRecent(ids)) << damage.name;
    EXPECT_TRUE(ids.empty()) << damage.name;
    ExpectSetAside(*database, damaged, damage.name, log);
    EXPECT_TRUE(database->SaveRecent({10005, 10001})) << damage.name;
    database.reset();
    EXPECT_TRUE(UserdataDatabase::Make(kFolder)->LoadRecent(ids));
    // The list comes back in the order it was saved, not sorted.
    EXPECT_EQ(ids, (std::vector<int>{10005, 10001})) << damage.name;
  }
}

TEST_F(DatabaseRepairTest, AHealthyFileStaysWhereItIs) {
  WriteHealthyGameList();
  WriteHealthyUserdata();
  auto games = LocalGameDatabase::Make(kFolder);
  std::map<int, GameInfo> loaded;
  EXPECT_TRUE(games->LoadGames(loaded));
  EXPECT_EQ(loaded.size(), 300u);
  EXPECT_TRUE(games->SetAsidePath().empty());
  auto userdata = UserdataDatabase::Make(kFolder);
  std::vector<int> ids;
  EXPECT_TRUE(userdata->LoadRecent(ids));
  EXPECT_EQ(ids.size(), 2000u);
  EXPECT_TRUE(userdata->SetAsidePath().empty());
  EXPECT_TRUE(log_.LinesWith("moved aside").empty());
}

TEST_F(DatabaseRepairTest, ABusyFileIsNotTakenForADamagedOne) {
  WriteHealthyUserdata();
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(HostFile(UserdataDatabase::kFileName).c_str(), &other), SQLITE_OK);
  // The second connection holds an exclusive lock, so the database's own reads stay blocked until
  // the COMMIT below.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr), SQLITE_OK);
  auto database = UserdataDatabase::Make(kFolder);
  // With a 50 ms wait the load gives up quickly; it must fail and log "is busy" instead of setting
  // the file aside.
  database->SetBusyTimeout(50);
  std::vector<int> ids;
  EXPECT_FALSE(database->LoadRecent(ids));
  EXPECT_TRUE(database->SetAsidePath().empty());
  EXPECT_EQ(log_.LinesWith("is busy").size(), 1u) << log_.Text();
  ASSERT_EQ(sqlite3_exec(other, "COMMIT;", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close_v2(other);
  // The same object reads all 2000 rows once the lock is gone, which shows the busy file was left
  // in place.
  EXPECT_TRUE(database->LoadRecent(ids));
  EXPECT_EQ(ids.size(), 2000u);
}

TEST_F(DatabaseRepairTest, AFailedWriteIsLogged) {
  WriteHealthyUserdata();
  // The trigger makes every insert into Recent abort with this message; the test expects the
  // failure to be logged with that text and the file's name.
  Exec(HostFile(UserdataDatabase::kFileName),
       "CREATE TRIGGER no_insert BEFORE INSERT ON Recent BEGIN SELECT RAISE(ABORT, 'refused here'); END;");
  auto database = UserdataDatabase::Make(kFolder);
  EXPECT_FALSE(database->SaveRecent({1, 2}));
  const auto lines = log_.LinesWith("refused here");
  ASSERT_FALSE(lines.empty()) << log_.Text();
  EXPECT_NE(lines[0].find("userdata.dat"), std::string::npos) << lines[0];
}

}  // namespace
}  // namespace games
