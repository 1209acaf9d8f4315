// The update check before a game starts, against the platform simulator's data service.
#include "games/game_update.h"

#include <gtest/gtest.h>
#include <json/value.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "foundation/file_helpers.h"
#include "games/game_registry.h"
#include "platform/win/paths.h"
#include "tests/support/catalogue_simulator.h"
#include "tests/support/scoped_root.h"
#include "tools/platform-sim/families/form_body.h"

namespace games {
namespace {

using platform_sim::CatalogueFamily;

// The trailing backslash lets WriteVersionFile append the file name directly.
constexpr wchar_t kLauncherFolder[] = L"C:\\Games\\Launcher\\";

// These tests use the process-wide GameRegistry::Instance() rather than a private registry, so
// anything a test adds there has to be taken out again.
class GameUpdateTest : public test_support::CatalogueSimulatorTest {
 protected:
  // Game 10000 is erased from the shared registry before the base teardown so the next test starts
  // without it. erase on an absent key does nothing, so tests that never call KnowLauncher are
  // unaffected.
  void TearDown() override {
    {
      GameRegistry& registry = GameRegistry::Instance();
      auto lock = registry.Lock();
      registry.games().erase(10000);
    }
    CatalogueSimulatorTest::TearDown();
  }

  // Game 10000 in the process's registry, installed in kLauncherFolder.
  static void KnowLauncher(const std::wstring& installpath = kLauncherFolder) {
    // KnowLauncher(L"") keeps the record but empties installpath, which the tests treat as not
    // installed.
    GameRegistry& registry = GameRegistry::Instance();
    auto lock = registry.Lock();
    GameInfo& game = registry.games()[10000];
    game.id = 10000;
    game.installpath = installpath;
  }
  static void WriteVersionFile(const std::string& bytes) {
    ASSERT_TRUE(foundation::CreateDirectories(kLauncherFolder));
    // Launcher.pal is written in binary mode, so bytes such as \r\n reach the file unchanged.
    std::ofstream file(*win::ToHostPath(std::wstring(kLauncherFolder) + L"Launcher.pal"),
                       std::ios::binary);
    file << bytes;
  }

  std::vector<platform_sim::RecordedRequest> UpdateRequests() const {
    // Only requests to the data service URL are returned; anything else the simulator recorded is
    // left out.
    return simulator_.RequestsTo(webservices::kDataServiceUrl);
  }

  test_support::ScopedRoot root_;
};

// Only game 10000 has a version file, so game 10005 sends an empty Version. The reply offers no
// update, yet Check still returns true and resets every field of out: version empty, id 0,
// setupFile empty, productType patch. Stale values do not survive a successful check.
TEST_F(GameUpdateTest, OtherGamesSendAnEmptyVersionAndGetNoUpdate) {
  KnowLauncher();
  WriteVersionFile("9.9.9");  // belongs to game 10000 only
  PackageInfo out;
  out.version = "stale";
  out.id = 77;
  out.setupFile = L"old\\setup.exe";
  EXPECT_TRUE(MakeGameUpdate(10005)->Check(out));
  const auto requests = UpdateRequests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].body, R"(JsonData={"code":"10007", "GameId":10005, "Version":""})");
  EXPECT_EQ(out.version, "");  // no "XP_Version": no update offered
  EXPECT_EQ(out.id, 0);
  EXPECT_EQ(out.setupFile, L"");
  EXPECT_EQ(out.productType, kProductPatch);
}

TEST_F(GameUpdateTest, LauncherSendsItsVersionFileUnchanged) {
  KnowLauncher();
  WriteVersionFile("2.3.17");
  // ReadLocalVersion returns the file's bytes as they are, and Check sends them in the body
  // unchanged.
  GameUpdate update(10000);
  EXPECT_EQ(update.ReadLocalVersion(), "2.3.17");
  PackageInfo out;
  EXPECT_TRUE(update.Check(out));
  const auto requests = UpdateRequests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].body, R"(JsonData={"code":"10007", "GameId":10000, "Version":"2.3.17"})");
}

// The version text holds a quote, a comma, a second GameId key, a backslash and CR LF. The body is
// parsed back as JSON and must still have exactly three members, with GameId 10000 and Version
// equal to the whole text, so the value has to be escaped and cannot be pasted in as it is.
TEST_F(GameUpdateTest, AVersionWithQuotesAndBackslashesArrivesAsOneString) {
  KnowLauncher();
  const std::string hostile = "1.0\", \"GameId\":1, \"x\":\"\\\r\n";
  WriteVersionFile(hostile);
  PackageInfo out;
  EXPECT_TRUE(MakeGameUpdate(10000)->Check(out));
  const auto requests = UpdateRequests();
  ASSERT_EQ(requests.size(), 1u);
  const Json::Value data = platform_sim::JsonField(requests[0].body, "JsonData");
  ASSERT_TRUE(data.isObject()) << requests[0].body;
  EXPECT_EQ(data.getMemberNames(), (std::vector<std::string>{"GameId", "Version", "code"}));
  EXPECT_EQ(data["GameId"].asInt(), 10000);
  EXPECT_EQ(data["Version"].asString(), hostile);
}

// The empty results come from three cases in turn: no record, a record but no file, and a file
// with an empty installpath. Only the complete case reads "1.2", and 10001 has no record. A
// request count of zero shows that reading the local version sends nothing.
TEST_F(GameUpdateTest, LocalVersionIsEmptyWithoutRecordFolderOrFile) {
  EXPECT_EQ(GameUpdate(10000).ReadLocalVersion(), "");  // not in the registry
  KnowLauncher();
  EXPECT_EQ(GameUpdate(10000).ReadLocalVersion(), "");  // no file
  WriteVersionFile("1.2");
  KnowLauncher(L"");
  EXPECT_EQ(GameUpdate(10000).ReadLocalVersion(), "");  // not installed
  KnowLauncher();
  EXPECT_EQ(GameUpdate(10000).ReadLocalVersion(), "1.2");
  EXPECT_EQ(GameUpdate(10001).ReadLocalVersion(), "");
  EXPECT_EQ(DataRequestCount(), 0u);
}

TEST_F(GameUpdateTest, OfferedUpdateFillsThePackage) {
  // Fields not set here come from the simulator's sample patch for 321.
  Json::Value result = CatalogueFamily::SamplePatch(321);
  // XP_ID given as the text "321" still yields id 321.
  result["XP_ID"] = "321";  // number text reads as the number
  result["XP_Exe"] = "bin\\patch.exe";
  catalogue_->SetGameUpdate(10005, result);
  PackageInfo out;
  EXPECT_TRUE(MakeGameUpdate(10005)->Check(out));
  EXPECT_EQ(out.id, 321);
  EXPECT_EQ(out.torrentUrl, "http://127.0.0.1/patch/321.rar");
  EXPECT_EQ(out.version, "1.0.321");
  EXPECT_EQ(out.gameName, L"补丁 321");
  EXPECT_EQ(out.icon.url, "http://127.0.0.1/img/patch321.png");
  EXPECT_EQ(out.productName, "Patch321");
  // setupFile joins the product name and XP_Exe with a backslash: Patch321 and bin\patch.exe give
  // Patch321\bin\patch.exe.
  EXPECT_EQ(out.setupFile, L"Patch321\\bin\\patch.exe");
  EXPECT_TRUE(out.needsSave);
  EXPECT_EQ(out.productType, kProductPatch);

  // Another game is offered nothing.
  PackageInfo other;
  // The simulator was given an update for 10005 only.
  EXPECT_TRUE(MakeGameUpdate(10006)->Check(other));
  EXPECT_EQ(other.version, "");
}

// ParsePatchReply is called directly, with no request. XP_ID becomes 5 from the number 5, 12 from
// the text "12abc", and 0 from text without digits or from the real 1.5. setupFile is empty when
// the exe climbs with .., is absolute or rooted, or when the product name is .. or contains
// folders. Without XP_Version the version stays empty, and needsSave is always set.
TEST(GameUpdateParsing, OddMembers) {
  struct Case {
    const char* name;
    Json::Value id;
    const char* exe;
    const char* product;
    int expectedId;
    const wchar_t* expectedSetup;
  };
  const Case cases[] = {
      {"number", 5, "setup.exe", "Patch", 5, L"Patch\\setup.exe"},
      {"text", "12abc", "setup.exe", "Patch", 12, L"Patch\\setup.exe"},
      {"not a number", "abc", "setup.exe", "Patch", 0, L"Patch\\setup.exe"},
      {"real", 1.5, "setup.exe", "Patch", 0, L"Patch\\setup.exe"},
      {"parent folder", 1, "..\\..\\evil.exe", "Patch", 1, L""},
      {"absolute", 1, "C:\\evil.exe", "Patch", 1, L""},
      {"rooted", 1, "\\evil.exe", "Patch", 1, L""},
      {"product climbs", 1, "setup.exe", "..", 1, L""},
      {"product with folders", 1, "setup.exe", "a\\b", 1, L""},
  };
  for (const Case& test : cases) {
    Json::Value result(Json::objectValue);
    result["XP_ID"] = test.id;
    result["XP_Exe"] = test.exe;
    result["XP_EnglishName"] = test.product;
    PackageInfo out;
    GameUpdate::ParsePatchReply(result, out);
    EXPECT_EQ(out.id, test.expectedId) << test.name;
    EXPECT_EQ(out.setupFile, test.expectedSetup) << test.name;
    EXPECT_EQ(out.version, "") << test.name;
    EXPECT_TRUE(out.needsSave) << test.name;
  }
}

// A reply with resultCode 0 counts as a rejection: Check returns false and out becomes a fresh
// package, whose id is INT_MAX rather than the 0 of a successful reply with no update. Resetting
// version to "2.0" before the dropped connection shows that this failure clears out too.
TEST_F(GameUpdateTest, FailedOrRejectedRequestLeavesAFreshPackage) {
  PackageInfo out;
  out.version = "2.0";
  out.id = 5;
  ScriptDataReply(R"({"resultCode":0,"result":{"XP_Version":"3.0"}})");
  EXPECT_FALSE(MakeGameUpdate(10005)->Check(out));
  EXPECT_EQ(out.version, "");
  EXPECT_EQ(out.id, INT_MAX);

  out.version = "2.0";
  ScriptDroppedConnection();
  EXPECT_FALSE(MakeGameUpdate(10005)->Check(out));
  EXPECT_EQ(out.version, "");
  EXPECT_EQ(out.id, INT_MAX);
}

}  // namespace
}  // namespace games
