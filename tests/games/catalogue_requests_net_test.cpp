// The catalogue requests against the platform simulator.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "games/product_info.h"
#include "tests/support/catalogue_simulator.h"
#include "webservices/client_request.h"

namespace webservices {
namespace {

using games::GameInfo;
using platform_sim::CatalogueFamily;

class CatalogueRequests : public test_support::CatalogueSimulatorTest {
 protected:
  // Body of the latest data-service request, or an empty string when none was sent, so the
  // comparison fails instead of reading an empty list.
  std::string LastBody() const {
    const auto requests = simulator_.RequestsTo(kDataServiceUrl);
    return requests.empty() ? std::string() : requests.back().body;
  }
  // A held catalogue of one game, to see whether a request wipes it.
  static std::map<int, GameInfo> HeldCatalogue() {
    std::map<int, GameInfo> games;
    games[10001].id = 10001;
    games[10001].gameName = L"held";
    return games;
  }
};

TEST_F(CatalogueRequests, VersionFromTheSimulator) {
  // The version starts at -5, so reading 42 proves the reply overwrote it; the request goes out
  // with code 10004.
  catalogue_->SetVersion(42);
  int version = -5;
  EXPECT_EQ(ClientRequest::GetCatalogueVersion(version), 1);
  EXPECT_EQ(version, 42);
  EXPECT_EQ(LastBody(), R"(JsonData={"code":"10004"})");
}

// Replies whose code is accepted and that carry a result object write the version, as 0 when the
// field is missing or not a whole number. Replies with code 0 or no result leave -5. Only a
// positive version returns 1: "12" gives 1 and 12, "0" gives 0 and 0.
TEST_F(CatalogueRequests, VersionReadAsNumber) {
  struct Case {
    const char* reply;
    int result;
    int version;
  } cases[] = {
      {R"({"resultCode":1,"result":{"XNV_Version":"12"}})", 1, 12},
      {R"({"resultCode":1,"result":{"XNV_Version":"0"}})", 0, 0},
      {R"({"resultCode":1,"result":{}})", 0, 0},
      {R"({"resultCode":"1","result":{"XNV_Version":7.5}})", 0, 0},
      {R"({"resultCode":0,"result":{"XNV_Version":12}})", 0, -5},
      {R"({"resultCode":1})", 0, -5},
  };
  for (const Case& c : cases) {
    ScriptDataReply(c.reply);
    int version = -5;
    EXPECT_EQ(ClientRequest::GetCatalogueVersion(version), c.result) << c.reply;
    EXPECT_EQ(version, c.version) << c.reply;
  }
}

// The map is cleared before filling: 10009, held before the call, is absent afterwards. The list
// request uses code 10003.
TEST_F(CatalogueRequests, ListParsesEveryEntryUnderItsId) {
  catalogue_->SetGames({CatalogueFamily::SampleGame(10001), CatalogueFamily::SampleGame(10002),
                        CatalogueFamily::SampleGame(10003)});
  std::map<int, GameInfo> games = HeldCatalogue();
  games[10009].id = 10009;
  EXPECT_EQ(ClientRequest::GetGameList(games), 1);
  EXPECT_EQ(LastBody(), R"(JsonData={"code":"10003"})");
  ASSERT_EQ(games.size(), 3u);  // emptied first: 10009 is gone
  EXPECT_EQ(games.at(10001).gameName, L"游戏 10001");
  EXPECT_EQ(games.at(10003).setupFile, L"Game10003\\setup.rar");
  EXPECT_TRUE(games.at(10002).needsSave);
}

// When two entries share an id, the first one's fields stay, so the name reads "first".
TEST_F(CatalogueRequests, ListKeepsTheFirstOfTwoEntriesWithOneId) {
  ScriptDataReply(R"({"resultCode":1,"result":[
      {"NGD_GameId":10001,"NGD_ShortName":"first"},
      {"NGD_GameId":"10001","NGD_ShortName":"second"},
      {"NGD_GameId":10002,"NGD_ShortName":"other"}]})");
  std::map<int, GameInfo> games;
  EXPECT_EQ(ClientRequest::GetGameList(games), 1);
  ASSERT_EQ(games.size(), 2u);
  EXPECT_EQ(games.at(10001).gameName, L"first");
}

// A reply yielding no game returns 0 and keeps the held map. This covers an empty array, a
// non-array result, an array of non-objects, code 0, a null result and text that is not JSON. The
// map is therefore emptied only once a game is read.
TEST_F(CatalogueRequests, ListThatHoldsNoGameLeavesTheHeldCatalogue) {
  const char* replies[] = {
      R"({"resultCode":1,"result":[]})",
      R"({"resultCode":1,"result":{"NGD_GameId":10005}})",
      R"({"resultCode":1,"result":"games"})",
      R"({"resultCode":1,"result":[1,"two",null]})",
      R"({"resultCode":0,"result":[{"NGD_GameId":10005}]})",
      R"({"resultCode":1,"result":null})",
      "not json",
  };
  for (const char* reply : replies) {
    ScriptDataReply(reply);
    std::map<int, GameInfo> games = HeldCatalogue();
    EXPECT_EQ(ClientRequest::GetGameList(games), 0) << reply;
    ASSERT_EQ(games.size(), 1u) << reply;
    EXPECT_EQ(games.at(10001).gameName, L"held") << reply;
  }
}

// Non-object entries are skipped without failing the list: [7, {10004}, null] yields one game and
// returns 1.
TEST_F(CatalogueRequests, ListSkipsEntriesThatAreNoObjects) {
  ScriptDataReply(R"({"resultCode":1,"result":[7,{"NGD_GameId":10004},null]})");
  std::map<int, GameInfo> games;
  EXPECT_EQ(ClientRequest::GetGameList(games), 1);
  ASSERT_EQ(games.size(), 1u);
  EXPECT_EQ(games.count(10004), 1u);
}

// With no reply, all four requests return -1, not the 0 of an unusable reply, and change none of
// their outputs.
TEST_F(CatalogueRequests, NoReplyReturnsMinusOneAndTouchesNothing) {
  ScriptDroppedConnection();
  std::map<int, GameInfo> games = HeldCatalogue();
  EXPECT_EQ(ClientRequest::GetGameList(games), -1);
  EXPECT_EQ(games.at(10001).gameName, L"held");
  int version = 3;
  EXPECT_EQ(ClientRequest::GetCatalogueVersion(version), -1);
  EXPECT_EQ(version, 3);
  GameInfo game;
  game.gameName = L"kept";
  EXPECT_EQ(ClientRequest::GetGameInfo(10001, game), -1);
  EXPECT_EQ(game.gameName, L"kept");
  games::PackageInfo patch;
  patch.version = "kept";
  EXPECT_EQ(ClientRequest::GetPatchInfo(5, patch), -1);
  EXPECT_EQ(patch.version, "kept");
}

// The game id goes into the body as a bare number. 1000 is accepted, while 999 sends nothing, as
// the next test shows.
TEST_F(CatalogueRequests, OneGameByIdWithTheIdBare) {
  catalogue_->AddGame(CatalogueFamily::SampleGame(10002));
  GameInfo game;
  EXPECT_EQ(ClientRequest::GetGameInfo(10002, game), 1);
  EXPECT_EQ(LastBody(), R"(JsonData={"code":"10002","GameId":10002})");
  EXPECT_EQ(game.id, 10002);
  EXPECT_EQ(game.productName, "Game10002");

  ScriptDataReply(R"({"resultCode":1,"result":[{"NGD_GameId":1000}]})");
  EXPECT_EQ(ClientRequest::GetGameInfo(1000, game), 1);
  EXPECT_EQ(LastBody(), R"(JsonData={"code":"10002","GameId":1000})");
  EXPECT_EQ(game.id, 1000);
}

// Ids below 1000 return 0 before any request is made, and the record is left as it was.
TEST_F(CatalogueRequests, OneGameBelowOneThousandSendsNothing) {
  GameInfo game;
  game.gameName = L"kept";
  EXPECT_EQ(ClientRequest::GetGameInfo(999, game), 0);
  EXPECT_EQ(DataRequestCount(), 0u);
  EXPECT_EQ(game.gameName, L"kept");
}

TEST_F(CatalogueRequests, OneGameWithoutAnEntryLeavesTheRecord) {
  // Each of these returns 0 and keeps the record. The entry must be the array's first element and
  // an object: a leading null or a string fails even when a good entry follows.
  const char* replies[] = {
      R"({"resultCode":1,"result":[]})",  // the simulator's answer for an unknown id
      R"({"resultCode":1,"result":[null,{"NGD_GameId":10001}]})",
      R"({"resultCode":1,"result":["x"]})",
      R"({"resultCode":1,"result":{"NGD_GameId":10001}})",
  };
  for (const char* reply : replies) {
    ScriptDataReply(reply);
    GameInfo game;
    game.gameName = L"kept";
    EXPECT_EQ(ClientRequest::GetGameInfo(10001, game), 0) << reply;
    EXPECT_EQ(game.gameName, L"kept") << reply;
  }
  // An id the catalogue lacks gets the simulator's empty array and so returns 0.
  GameInfo game;
  EXPECT_EQ(ClientRequest::GetGameInfo(10077, game), 0);  // not in the catalogue
}

// The patch id is sent as a quoted string under code 10011. An unknown patch, and a result that is
// not an entry, return 0 and leave the version "kept".
TEST_F(CatalogueRequests, PatchByIdWithTheIdQuoted) {
  catalogue_->SetPatch(55, CatalogueFamily::SamplePatch(55));
  games::PackageInfo patch;
  EXPECT_EQ(ClientRequest::GetPatchInfo(55, patch), 1);
  EXPECT_EQ(LastBody(), R"(JsonData={"code":"10011","PatchId":"55"})");
  EXPECT_EQ(patch.id, 55);
  EXPECT_EQ(patch.version, "1.0.55");
  EXPECT_EQ(patch.setupFile, L"Patch55\\patch.exe");

  games::PackageInfo unknown;
  unknown.version = "kept";
  EXPECT_EQ(ClientRequest::GetPatchInfo(56, unknown), 0);
  EXPECT_EQ(unknown.version, "kept");

  ScriptDataReply(R"({"resultCode":1,"result":"patch"})");
  EXPECT_EQ(ClientRequest::GetPatchInfo(55, unknown), 0);
  EXPECT_EQ(unknown.version, "kept");
}

}  // namespace
}  // namespace webservices
