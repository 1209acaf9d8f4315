// The two SQLite files of the user data folder: the catalogue copy and the user's tasks and
// recent list, on real files below the test's root.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "foundation/text_conversions.h"
#include "games/local_game_database.h"
#include "games/status_folder.h"
#include "games/userdata_database.h"
#include "games/utf8_text.h"
#include "tests/support/scoped_root.h"
#include "tests/support/script_files.h"

namespace games {
namespace {

// This is a Windows-style folder; HostPathOf maps it to a real folder below the test's root.
const std::wstring kFolder = L"C:\\Parvolo\\userdata";

// Gives the host path of a file in kFolder so RawDatabase can open it directly.
std::filesystem::path HostFile(const wchar_t* name) {
  return *HostPathOf(kFolder + L"\\" + name);
}

// A raw connection for looking at and tampering with the files.
class RawDatabase {
 public:
  explicit RawDatabase(const std::filesystem::path& path) {
    // sqlite3_open creates the file when it is absent, which is how tests make a file before Make
    // sees it.
    sqlite3_open(path.c_str(), &handle_);
  }
  // sqlite3_close_v2 does nothing when given a null handle.
  ~RawDatabase() { sqlite3_close_v2(handle_); }
  int Exec(const std::string& sql) {
    // The SQLite result code is returned, SQLITE_OK on success. sqlite3_exec runs every statement
    // in the string.
    return sqlite3_exec(handle_, sql.c_str(), nullptr, nullptr, nullptr);
  }
  // The first column of the first row as text; "" when none.
  std::string Scalar(const std::string& sql) {
    // A failed prepare leaves statement null, and sqlite3_finalize(nullptr) does nothing. A
    // prepare error, no row and a NULL column all give "", so NULL and empty text look alike.
    sqlite3_stmt* statement = nullptr;
    std::string value;
    if (sqlite3_prepare_v2(handle_, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_text(statement, 0) != nullptr) {
      value = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    }
    sqlite3_finalize(statement);
    return value;
  }

 private:
  sqlite3* handle_ = nullptr;
};

// The sample fills most stored fields with quotes, Chinese text, a URL containing a quote and ANSI
// bytes, so a round trip exercises escaping and encodings. needsSave is set so SaveAll will write
// it.
GameInfo SampleGame(int id) {
  GameInfo game;
  game.id = id;
  game.status = kStatusInstalled;
  game.gameName = L"游戏 'quoted' \"name\"";
  game.gameType = L"RPG";
  game.gameLauncherEXE = L"bin\\launch.exe";
  game.installpath = L"D:\\Games\\x\\";
  game.background = {L"", L"C:\\cache\\bg.jpg", "http://h/bg.jpg"};
  game.icon = {L"", L"C:\\cache\\ico.png", "http://h/ico.png?a='1'"};
  game.cover = {L"", L"C:\\cache\\cover.png", "http://h/c.png"};
  game.shortcutIcon = {L"", L"C:\\cache\\s.ico", "http://h/s.ico"};
  // savedataFolder holds ANSI bytes, not UTF-8, and the tests compare it byte for byte.
  game.savedataFolder = foundation::WideToAnsi(L"C:\\Users\\u\\我的文档\\存档");
  game.runEnvironments = {3, 17, 250};
  game.searchString = L"SOFTWARE\\Maker";
  game.locationSearchType = 1;
  game.maskColorID = 5;
  game.uploadAuthority = 1;
  game.installType = kInstallRar;
  game.compatibilityModeReg = "WINXPSP3";
  game.torrentUrl = "http://h/t/1.torrent";
  game.productName = "Sample Game";
  game.needsSave = true;
  return game;
}

// The local UTF-8 helpers must give the same result as the foundation conversions, both on
// ordinary text and on malformed input in either direction.
TEST(Utf8Text, AgreesWithTheFoundationConversions) {
  for (const std::wstring& wide : {std::wstring(L""), std::wstring(L"plain"),
                                   std::wstring(L"游戏 é 😀"),
                                   std::wstring(1, static_cast<wchar_t>(0xD800)),
                                   std::wstring(1, static_cast<wchar_t>(0x110000))}) {
    EXPECT_EQ(WideToUtf8Text(wide), foundation::WideToUtf8(wide));
  }
  for (const std::string& utf8 : {std::string("plain"), std::string("游戏 é 😀"),
                                  std::string("\xC0\x80"), std::string("\xE6\xB8"),
                                  std::string("\xED\xA0\x80"), std::string("a\xFF" "b"),
                                  std::string("\xF4\x90\x80\x80")}) {
    EXPECT_EQ(Utf8ToWideText(utf8), foundation::Utf8ToWide(utf8)) << utf8;
  }
}

class LocalGameDatabaseTest : public testing::Test {
 protected:
  test_support::ScopedRoot root_;
};

// Make accepts the folder with a trailing backslash and FullPath appends the file name. A new file
// stores 1 in DatabaseVer while ReadVersion gives 0, so the schema value and the catalogue version
// are kept apart. Games has 32 columns, the last (cid 31) being productName.
TEST_F(LocalGameDatabaseTest, MissingFileIsCreatedWithVersionZeroAndSchemaOne) {
  auto database = LocalGameDatabase::Make(kFolder + L"\\");
  EXPECT_EQ(database->FullPath(), kFolder + L"\\gamelist_v6.dat");
  EXPECT_EQ(database->ReadVersion(), 0);
  RawDatabase raw(HostFile(L"gamelist_v6.dat"));
  EXPECT_EQ(raw.Scalar("SELECT ver FROM DatabaseVer"), "1");
  EXPECT_EQ(raw.Scalar("SELECT count(*) FROM pragma_table_info('Games')"), "32");
  EXPECT_EQ(raw.Scalar("SELECT name FROM pragma_table_info('Games') WHERE cid = 31"),
            "productName");
  EXPECT_TRUE(database->WriteVersion(42));
  // Make without a trailing backslash reaches the same file and reads the version back.
  EXPECT_EQ(LocalGameDatabase::Make(kFolder)->ReadVersion(), 42);
}

TEST_F(LocalGameDatabaseTest, RecordRoundTripsThroughTheFile) {
  const GameInfo stored = SampleGame(10005);
  {
    auto database = LocalGameDatabase::Make(kFolder);
    ASSERT_TRUE(database->SaveGame(stored));
    ASSERT_TRUE(database->SaveGame(stored));  // a second save replaces the row
  }
  RawDatabase raw(HostFile(L"gamelist_v6.dat"));
  // Saving the same id twice leaves one row.
  EXPECT_EQ(raw.Scalar("SELECT count(*) FROM Games WHERE id = 10005"), "1");
  EXPECT_EQ(raw.Scalar("SELECT savedataFolder FROM Games"), "C:\\Users\\u\\我的文档\\存档");

  // The pre-seeded entry for id 1 is gone after loading, so LoadGames replaces the map's content
  // rather than adding to it.
  std::map<int, GameInfo> games{{1, GameInfo{}}};
  ASSERT_TRUE(LocalGameDatabase::Make(kFolder)->LoadGames(games));
  ASSERT_EQ(games.size(), 1u);
  const GameInfo& loaded = games.at(10005);
  EXPECT_EQ(loaded.gameName, stored.gameName);
  EXPECT_EQ(loaded.savedataFolder, stored.savedataFolder);  // byte-identical ANSI
  EXPECT_EQ(loaded.runEnvironments, stored.runEnvironments);
  EXPECT_EQ(loaded.icon.url, stored.icon.url);
  EXPECT_EQ(loaded.icon.filePath, stored.icon.filePath);
  // fileName is not taken from the record: on load it is the last part of filePath, ico.png from
  // C:\cache\ico.png.
  EXPECT_EQ(loaded.icon.fileName, L"ico.png");
  EXPECT_EQ(loaded.shortcutIcon.fileName, L"s.ico");
  EXPECT_EQ(loaded.installpath, stored.installpath);
  EXPECT_EQ(loaded.locationSearchType, 1);
  EXPECT_EQ(loaded.installType, kInstallRar);
  EXPECT_EQ(loaded.uploadAuthority, 1);
  EXPECT_EQ(loaded.compatibilityModeReg, "WINXPSP3");
  EXPECT_EQ(loaded.torrentUrl, stored.torrentUrl);
  EXPECT_EQ(loaded.productName, stored.productName);
  // maskColorID is saved as 5 but reads back as 1.
  EXPECT_EQ(loaded.maskColorID, 1);  // always 1 after reading
  EXPECT_EQ(loaded.status, kStatusInstalled);
}

// The texts range from empty to hundreds of characters and include 15 and 16 letters, Chinese and
// a character outside the basic plane. Each is written to wide and UTF-8 columns.
TEST_F(LocalGameDatabaseTest, TextsOfEveryLengthAndScriptRoundTrip) {
  std::wstring long_chinese;
  for (int i = 0; i < 150; ++i) long_chinese += L"游戏";
  const std::wstring texts[] = {L"",
                                L"a",
                                L"abcdefgh",
                                L"abcdefghijklmno",
                                L"abcdefghijklmnop",
                                std::wstring(200, L'x'),
                                L"存档",
                                L"caf\u00E9 \U0001F3AE",
                                long_chinese,
                                std::wstring(130, L'a') + L"\u00E9"};
  auto database = LocalGameDatabase::Make(kFolder);
  // Each text gets its own consecutive id starting at kFirstGameId.
  int id = kFirstGameId;
  for (const std::wstring& text : texts) {
    GameInfo game = SampleGame(id++);
    game.gameName = text;
    game.installpath = text;
    game.icon.filePath = L"C:\\cache\\" + text;
    game.torrentUrl = WideToUtf8Text(text);
    game.productName = WideToUtf8Text(text);
    ASSERT_TRUE(database->SaveGame(game));
  }
  std::map<int, GameInfo> games;
  ASSERT_TRUE(LocalGameDatabase::Make(kFolder)->LoadGames(games));
  id = kFirstGameId;
  for (const std::wstring& text : texts) {
    const GameInfo& loaded = games.at(id++);
    EXPECT_EQ(loaded.gameName, text);
    EXPECT_EQ(loaded.installpath, text);
    EXPECT_EQ(loaded.icon.filePath, L"C:\\cache\\" + text);
    EXPECT_EQ(loaded.icon.fileName, text);
    EXPECT_EQ(loaded.torrentUrl, WideToUtf8Text(text));
    EXPECT_EQ(loaded.productName, WideToUtf8Text(text));
  }
}

TEST_F(LocalGameDatabaseTest, TransientStatusesReadAsNotInstalled) {
  auto database = LocalGameDatabase::Make(kFolder);
  // Each pair is a saved status and the status expected after loading: 0, 1 and 2 are kept, while
  // 3, 4 and 5 read as 0.
  const std::pair<int, int> cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 0}, {4, 0}, {5, 0}};
  for (const auto& [status, expected] : cases) {
    GameInfo game = SampleGame(10000 + status);
    game.status = status;
    game.runEnvironments.clear();
    ASSERT_TRUE(database->SaveGame(game));
  }
  std::map<int, GameInfo> games;
  ASSERT_TRUE(database->LoadGames(games));
  for (const auto& [status, expected] : cases) {
    EXPECT_EQ(games.at(10000 + status).status, expected) << status;
    // A cleared runEnvironments list round trips as empty.
    EXPECT_TRUE(games.at(10000 + status).runEnvironments.empty());
  }
}

// Of three games, 9999 lies below the first game id and 10002 has needsSave false, so SaveAll
// writes only 10001 and returns 1.
TEST_F(LocalGameDatabaseTest, SaveAllWritesOnlyMarkedGamesFromTheFirstGameId) {
  std::map<int, GameInfo> games;
  for (const int id : {9999, 10001, 10002}) games[id] = SampleGame(id);
  games[10002].needsSave = false;
  auto database = LocalGameDatabase::Make(kFolder);
  EXPECT_EQ(database->SaveAll(games), 1);
  std::map<int, GameInfo> loaded;
  ASSERT_TRUE(database->LoadGames(loaded));
  ASSERT_EQ(loaded.size(), 1u);
  EXPECT_EQ(loaded.begin()->first, 10001);
}

// Every stored field of a record as text, in column order (maskColorID always reads as 1).
std::vector<std::string> StoredFields(const GameInfo& game) {
  // StoredFields gives the record's stored columns as text so whole rows can be compared. The
  // environments list becomes, for example, "3,17,250," from {3, 17, 250}.
  const auto utf8 = [](const std::wstring& text) { return foundation::WideToUtf8(text); };
  std::string environments;
  for (const int id : game.runEnvironments) environments += std::to_string(id) + ",";
  return {std::to_string(game.id), std::to_string(game.status), utf8(game.gameName),
          utf8(game.gameType), utf8(game.gameLauncherEXE), utf8(game.gameRealRunExe),
          utf8(game.runParam), utf8(game.setupFile), utf8(game.unSetupExePath),
          utf8(game.reserved9), utf8(game.configExePath), utf8(game.installpath),
          game.background.url, utf8(game.background.filePath), game.icon.url,
          utf8(game.icon.filePath), game.cover.url, utf8(game.cover.filePath),
          game.shortcutIcon.url, utf8(game.shortcutIcon.filePath), game.savedataFolder,
          environments, utf8(game.searchString), std::to_string(game.locationSearchType),
          std::to_string(game.reserved25), std::to_string(game.uploadAuthority),
          std::to_string(game.installType), std::to_string(game.reserved28),
          game.compatibilityModeReg, game.torrentUrl, game.productName};
}

// Rows in turn repeat the row before, change a field, empty it or fill it again: a value a
// row repeats may stay bound from the row before, so each row must still get its own.
TEST_F(LocalGameDatabaseTest, SaveAllWritesEachRowsOwnValuesWhetherFieldsRepeatOrChange) {
  // These are the ANSI bytes of a Chinese path, stored as they are.
  const std::string ansiFolder = foundation::WideToAnsi(L"C:\\存档");
  const auto vary = [&](GameInfo& game, int step) {
    // By step modulo 4, a row keeps the previous row's fields (0), changes them (1), empties them
    // (2) or fills them again (3).
    switch (step % 4) {
      case 0: break;  // as the row before
      case 1:
        game.gameName = L"名称 " + std::to_wstring(step);
        game.runParam = L"-window";
        game.icon.url += "x";
        game.icon.filePath = L"C:\\cache\\i" + std::to_wstring(step) + L".png";
        game.savedataFolder = ansiFolder;
        game.runEnvironments = {step};
        game.status = kStatusNotInstalled;
        game.reserved28 = step;
        game.compatibilityModeReg = "WIN7RTM";
        break;
      case 2:
        game.gameName.clear();
        game.runParam.clear();
        game.icon = {};
        game.savedataFolder = "C:\\Saves";
        game.runEnvironments.clear();
        game.reserved28 = 0;
        game.compatibilityModeReg.clear();
        game.productName = "Other";
        break;
      case 3:
        game.gameName = L"游戏";
        game.savedataFolder = ansiFolder + "2";
        game.runEnvironments = {1, 2};
        game.status = kStatusInstalled;
        break;
    }
  };
  std::map<int, GameInfo> games;
  GameInfo game = SampleGame(10000);
  // There are 13 rows, ids 10000 to 10012, each a copy of the evolving game, so neighbouring rows
  // share some values and differ in others.
  for (int step = 0; step < 13; ++step) {
    vary(game, step);
    game.id = 10000 + step;
    games[game.id] = game;
  }
  auto database = LocalGameDatabase::Make(kFolder);
  // Round two rewrites rows that already exist. Every row gets a new gameType and passes through
  // vary with step id + 1; row 10000, for example, takes case 1 because 10001 % 4 is 1.
  for (int round = 0; round < 2; ++round) {
    // Both rounds report 13 saved rows.
    ASSERT_EQ(database->SaveAll(games), 13);
    // A single save between two SaveAll runs uses the same statement.
    ASSERT_TRUE(database->SaveGame(SampleGame(10100)));
    std::map<int, GameInfo> loaded;
    ASSERT_TRUE(database->LoadGames(loaded));
    // That is the 13 rows plus 10100.
    ASSERT_EQ(loaded.size(), 14u);
    for (const auto& [id, stored] : games)
      EXPECT_EQ(StoredFields(loaded.at(id)), StoredFields(stored)) << "row " << id;
    EXPECT_EQ(StoredFields(loaded.at(10100)), StoredFields(SampleGame(10100)));
    for (auto& [id, stored] : games) {  // every row changes for round two
      stored.gameType = L"第二轮";
      vary(stored, id + 1);
    }
  }
}

// AttachTo links the database to the registry and AdoptDatabase hands it over. When the registry
// is destroyed at the end of the block it saves 10007, which a fresh database then loads.
TEST_F(LocalGameDatabaseTest, RegistryWritesItsGamesThroughTheAttachedDatabase) {
  {
    GameRegistry registry;
    auto database = LocalGameDatabase::Make(kFolder);
    database->AttachTo(registry);
    registry.games()[10007] = SampleGame(10007);
    registry.AdoptDatabase(std::move(database));
  }  // the registry's end writes the records
  std::map<int, GameInfo> loaded;
  ASSERT_TRUE(LocalGameDatabase::Make(kFolder)->LoadGames(loaded));
  EXPECT_EQ(loaded.count(10007), 1u);
}

// The file holds only an unrelated table. Make adds the missing tables, gives version 0 and
// records schema 1, while Other is kept with its zero rows, so repairing does not wipe the file.
TEST_F(LocalGameDatabaseTest, FileWithoutTablesIsRepaired) {
  std::filesystem::create_directories(HostFile(L"x").parent_path());
  { RawDatabase raw(HostFile(L"gamelist_v6.dat")); raw.Exec("CREATE TABLE Other (a INT);"); }
  auto database = LocalGameDatabase::Make(kFolder);
  EXPECT_EQ(database->ReadVersion(), 0);
  EXPECT_TRUE(database->SaveGame(SampleGame(10001)));
  std::map<int, GameInfo> loaded;
  EXPECT_TRUE(database->LoadGames(loaded));
  EXPECT_EQ(loaded.size(), 1u);
  RawDatabase raw(HostFile(L"gamelist_v6.dat"));
  EXPECT_EQ(raw.Scalar("SELECT ver FROM DatabaseVer"), "1");
  EXPECT_EQ(raw.Scalar("SELECT count(*) FROM Other"), "0");
}

// 8192 copies of one byte are not a SQLite file. Make moves the file aside and starts a new one:
// LoadGames succeeds and empties the map, saves and version writes work, and SetAsidePath names
// the moved file, whose bytes are unchanged.
TEST_F(LocalGameDatabaseTest, CorruptFileIsMovedAsideAndMadeAgain) {
  std::filesystem::create_directories(HostFile(L"x").parent_path());
  const std::string garbage(8192, '\x5a');
  std::ofstream(HostFile(L"gamelist_v6.dat"), std::ios::binary) << garbage;
  auto database = LocalGameDatabase::Make(kFolder);
  std::map<int, GameInfo> games{{10001, SampleGame(10001)}};
  EXPECT_TRUE(database->LoadGames(games));
  EXPECT_TRUE(games.empty());
  EXPECT_TRUE(database->SaveGame(SampleGame(10001)));
  EXPECT_EQ(database->ReadVersion(), 0);
  EXPECT_TRUE(database->WriteVersion(3));
  ASSERT_FALSE(database->SetAsidePath().empty());
  EXPECT_EQ(test_support::ReadFile(*HostPathOf(database->SetAsidePath())), garbage);
}

// SQLite takes no mutex on these connections: the object's own lock keeps two threads apart
// (the catalogue worker reads and writes the version while the main thread saves records).
TEST_F(LocalGameDatabaseTest, TwoThreadsShareOneConnection) {
  // One thread writes and reads back versions 1 to 40. Meanwhile the main thread saves 40 records,
  // each time expecting i + 1 rows with the newest id last in the sorted map. Any mismatch counts
  // as a failure, and after reopening the version is 40.
  auto database = LocalGameDatabase::Make(kFolder);
  constexpr int kRounds = 40;
  std::atomic<int> failures{0};
  std::thread versions([&] {
    for (int version = 1; version <= kRounds; ++version) {
      if (!database->WriteVersion(version) || database->ReadVersion() != version) ++failures;
    }
  });
  for (int i = 0; i < kRounds; ++i) {
    std::map<int, GameInfo> loaded;
    if (!database->SaveGame(SampleGame(10001 + i)) || !database->LoadGames(loaded) ||
        loaded.size() != static_cast<std::size_t>(i + 1) || loaded.rbegin()->second.id != 10001 + i)
      ++failures;
  }
  versions.join();
  EXPECT_EQ(failures, 0);
  database.reset();
  EXPECT_EQ(LocalGameDatabase::Make(kFolder)->ReadVersion(), kRounds);
}

class UserdataDatabaseTest : public testing::Test {
 protected:
  test_support::ScopedRoot root_;
};

// startTime comes from ParseLocalTime, so the round-trip test can compare it as formatted text.
std::shared_ptr<DownloadTaskInfo> SampleTask(const std::string& key, int id, int status) {
  auto task = std::make_shared<DownloadTaskInfo>();
  task->taskID = key;
  task->productID = id;
  task->productType = kProductGame;
  task->productName = L"下载 'it'";
  task->torrentFilePath = L"C:\\cache\\a.torrent";
  task->downloadFolder = L"D:\\Downloads\\";
  task->completedTime = L"";
  task->setupExePath = L"Game\\setup.exe";
  task->packSizeMB = 1234;
  task->taskStatus = status;
  task->startTime = UserdataDatabase::ParseLocalTime("2015-01-31 10:20:30");
  return task;
}

// A running task loads back as queued; finished, queued and paused tasks keep their status. The
// downloader pointer is null after loading.
TEST_F(UserdataDatabaseTest, TasksRoundTripRunningReadsAsQueued) {
  std::map<std::string, std::shared_ptr<DownloadTaskInfo>> tasks;
  tasks["g_10001"] = SampleTask("g_10001", 10001, kTaskRunning);
  tasks["g_10002"] = SampleTask("g_10002", 10002, kTaskFinished);
  tasks["p_7"] = SampleTask("p_7", 7, kTaskQueued);
  tasks["e_8"] = SampleTask("e_8", 8, kTaskPaused);
  ASSERT_TRUE(UserdataDatabase::Make(kFolder)->SaveTasks(tasks));

  std::map<std::string, std::shared_ptr<DownloadTaskInfo>> loaded;
  ASSERT_TRUE(UserdataDatabase::Make(kFolder)->LoadTasks(loaded));
  ASSERT_EQ(loaded.size(), 4u);
  EXPECT_EQ(loaded.at("g_10001")->taskStatus, kTaskQueued);
  EXPECT_EQ(loaded.at("g_10002")->taskStatus, kTaskFinished);
  EXPECT_EQ(loaded.at("p_7")->taskStatus, kTaskQueued);
  EXPECT_EQ(loaded.at("e_8")->taskStatus, kTaskPaused);  // waits for the person still
  const DownloadTaskInfo& task = *loaded.at("g_10001");
  EXPECT_EQ(task.productID, 10001);
  EXPECT_EQ(task.productName, L"下载 'it'");
  EXPECT_EQ(task.torrentFilePath, L"C:\\cache\\a.torrent");
  EXPECT_EQ(task.downloadFolder, L"D:\\Downloads\\");
  EXPECT_EQ(task.setupExePath, L"Game\\setup.exe");
  EXPECT_EQ(task.packSizeMB, 1234);
  EXPECT_EQ(UserdataDatabase::FormatLocalTime(task.startTime), "2015-01-31 10:20:30");
  EXPECT_EQ(task.downloader, nullptr);
}

// Sets TZ for one test and restores it.
class ScopedZone {
 public:
  // The previous TZ is kept so it can be restored. tzset makes the C library's local-time
  // functions read the new zone.
  explicit ScopedZone(const char* zone) {
    const char* old = std::getenv("TZ");
    had_ = old != nullptr;
    if (had_) old_ = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~ScopedZone() {
    // The previous TZ is put back, or removed if there was none, and tzset applies the change
    // again.
    if (had_) setenv("TZ", old_.c_str(), 1); else unsetenv("TZ");
    tzset();
  }

 private:
  bool had_ = false;
  std::string old_;
};

// Under this rule January is standard time and July is summer time. Both texts must format back
// unchanged, which holds only if parsing applies summer time for the date itself; otherwise the
// July time would be an hour off.
TEST_F(UserdataDatabaseTest, StartTimeInSummerKeepsItsLocalTime) {
  ScopedZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
  for (const char* text : {"2015-01-31 10:20:30", "2015-07-15 10:20:30"}) {
    const TaskTime time = UserdataDatabase::ParseLocalTime(text);
    EXPECT_EQ(UserdataDatabase::FormatLocalTime(time), text);
  }
  const TaskTime summer = UserdataDatabase::ParseLocalTime("2015-07-15 10:20:30");
  // 10:20:30 CEST is 08:20:30 UTC.
  EXPECT_EQ(std::chrono::system_clock::to_time_t(
                std::chrono::time_point_cast<std::chrono::system_clock::duration>(summer)),
            1436948430);
}

// LoadRecent appends to ids, so the 1 already there stays in front of the stored order. Saving an
// empty list empties the table.
TEST_F(UserdataDatabaseTest, RecentKeepsListOrderAndEmptyListEmptiesTable) {
  auto database = UserdataDatabase::Make(kFolder);
  ASSERT_TRUE(database->SaveRecent({10009, 10001, 10005}));
  std::vector<int> ids{1};
  ASSERT_TRUE(UserdataDatabase::Make(kFolder)->LoadRecent(ids));
  EXPECT_EQ(ids, (std::vector<int>{1, 10009, 10001, 10005}));
  ASSERT_TRUE(database->SaveRecent({}));
  ids.clear();
  ASSERT_TRUE(UserdataDatabase::Make(kFolder)->LoadRecent(ids));
  EXPECT_TRUE(ids.empty());
}

// The trigger lets SaveTasks delete the old rows but makes every insert fail. SaveTasks returns
// false and g_10001 is still stored, so the delete and the inserts must be undone together.
TEST_F(UserdataDatabaseTest, FailedSaveOfTasksKeepsTheStoredRows) {
  std::map<std::string, std::shared_ptr<DownloadTaskInfo>> tasks;
  tasks["g_10001"] = SampleTask("g_10001", 10001, kTaskFinished);
  auto database = UserdataDatabase::Make(kFolder);
  ASSERT_TRUE(database->SaveTasks(tasks));
  // Every insert after the delete fails: the delete must not stay.
  RawDatabase raw(HostFile(L"userdata.dat"));
  ASSERT_EQ(raw.Exec("CREATE TRIGGER no_insert BEFORE INSERT ON DownloadList "
                     "BEGIN SELECT RAISE(ABORT, 'refused'); END;"),
            SQLITE_OK);
  tasks["g_10002"] = SampleTask("g_10002", 10002, kTaskQueued);
  EXPECT_FALSE(database->SaveTasks(tasks));
  EXPECT_EQ(raw.Scalar("SELECT group_concat(taskID) FROM DownloadList"), "g_10001");
}

TEST_F(UserdataDatabaseTest, LockedFileFailsWithoutHarm) {
  auto database = UserdataDatabase::Make(kFolder);
  // A 50 ms busy timeout makes the blocked calls fail quickly instead of waiting.
  database->SetBusyTimeout(50);
  ASSERT_TRUE(database->SaveRecent({10001}));
  RawDatabase raw(HostFile(L"userdata.dat"));
  // An exclusive transaction on the raw connection blocks both reading and writing. After COMMIT
  // the earlier {10001} loads unchanged and saving works again.
  ASSERT_EQ(raw.Exec("BEGIN EXCLUSIVE;"), SQLITE_OK);
  EXPECT_FALSE(database->SaveRecent({10002, 10003}));
  std::vector<int> ids;
  EXPECT_FALSE(database->LoadRecent(ids));
  ASSERT_EQ(raw.Exec("COMMIT;"), SQLITE_OK);
  EXPECT_TRUE(database->LoadRecent(ids));
  EXPECT_EQ(ids, std::vector<int>{10001});
  EXPECT_TRUE(database->SaveRecent({10002}));
}

// Each save of the recent list must read back exactly what that thread stored. Each SaveTasks with
// one task must leave exactly that task, so it replaces the previous round's rows.
TEST_F(UserdataDatabaseTest, TwoThreadsShareOneConnection) {
  auto database = UserdataDatabase::Make(kFolder);
  constexpr int kRounds = 40;
  std::atomic<int> failures{0};
  std::thread recent([&] {
    for (int i = 0; i < kRounds; ++i) {
      const std::vector<int> stored{10001 + i, 10000};
      std::vector<int> ids;
      if (!database->SaveRecent(stored) || !database->LoadRecent(ids) || ids != stored) ++failures;
    }
  });
  for (int i = 0; i < kRounds; ++i) {
    const std::string key = "g_" + std::to_string(10001 + i);
    std::map<std::string, std::shared_ptr<DownloadTaskInfo>> tasks{
        {key, SampleTask(key, 10001 + i, kTaskQueued)}};
    if (!database->SaveTasks(tasks)) ++failures;
    tasks.clear();
    if (!database->LoadTasks(tasks) || tasks.size() != 1 || tasks.count(key) != 1) ++failures;
  }
  recent.join();
  EXPECT_EQ(failures, 0);
}

// The file holds only a Recent table with one column. Make adds what is missing, so a task can be
// saved and loaded back.
TEST_F(UserdataDatabaseTest, FileWithoutTablesIsRepaired) {
  std::filesystem::create_directories(HostFile(L"x").parent_path());
  { RawDatabase raw(HostFile(L"userdata.dat")); raw.Exec("CREATE TABLE Recent (gameID INT);"); }
  auto database = UserdataDatabase::Make(kFolder);
  std::map<std::string, std::shared_ptr<DownloadTaskInfo>> tasks{
      {"g_10001", SampleTask("g_10001", 10001, kTaskQueued)}};
  EXPECT_TRUE(database->SaveTasks(tasks));
  tasks.clear();
  EXPECT_TRUE(database->LoadTasks(tasks));
  EXPECT_EQ(tasks.size(), 1u);
}

}  // namespace
}  // namespace games
