// The two readers of the list reply: the streaming reader gives the same result and the same
// records as the document reader for every reply, or hands the reply over.
#include "games/game_list_reply.h"

#include <gtest/gtest.h>
#include <json/value.h>
#include <json/writer.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "foundation/text_conversions.h"
#include "platform/win/paths.h"
#include "tests/support/registry_values.h"
#include "tests/support/scoped_root.h"
#include "tools/platform-sim/families/catalogue_family.h"

namespace games {
namespace {

std::string ReplyUtf8(const std::wstring& text) { return foundation::WideToUtf8(text); }

// Every field of every record, one line each.
std::string Describe(const std::map<int, GameInfo>& games) {
  std::ostringstream out;
  const auto picture = [&](const PictureInfo& p) {
    out << ReplyUtf8(p.fileName) << '|' << ReplyUtf8(p.filePath) << '|' << p.url << '|';
  };
  for (const auto& [id, g] : games) {
    out << id << ':' << g.id << '|' << g.productType << '|' << ReplyUtf8(g.gameName) << '|'
        << g.productName << '|' << g.torrentUrl << '|';
    picture(g.icon);
    picture(g.shortcutIcon);
    picture(g.background);
    picture(g.cover);
    out << ReplyUtf8(g.gameLauncherEXE) << '|' << ReplyUtf8(g.gameRealRunExe) << '|' << ReplyUtf8(g.setupFile)
        << '|' << ReplyUtf8(g.unSetupExePath) << '|' << ReplyUtf8(g.installpath) << '|'
        << ReplyUtf8(g.runParam) << '|' << g.locationSearchType << '|' << ReplyUtf8(g.searchString) << '|'
        << g.gameSize << '|' << g.gameSpace << '|' << g.needsSave << '|' << g.status << '|'
        << g.installType << '|' << ReplyUtf8(g.gameType) << '|' << g.launchType << '|'
        << g.launchPageUrl << '|' << g.maskColorID << '|' << ReplyUtf8(g.configExePath) << '|'
        << g.savedataFolder << '|' << g.uploadAuthority << '|' << g.compatibilityModeReg
        << '|' << g.runEnvironments.size() << '\n';
  }
  return out.str();
}

std::map<int, GameInfo> Held() {
  std::map<int, GameInfo> games;
  games[99999].id = 99999;
  games[99999].gameName = L"held";
  return games;
}

struct Outcome {
  int result;
  std::string records;
};

Outcome Read(const std::string& reply, ListReader reader) {
  std::map<int, GameInfo> games = Held();
  const int result = ReadGameListReply(reply, games, reader);
  return {result, Describe(games)};
}

std::string Reply(const std::string& entries) {
  return R"({"resultCode":1,"result":[)" + entries + "]}";
}

struct Case {
  std::string reply;
  bool stream_decides;  // false: the streaming reader hands this reply to the document
  int expected;
};

void ExpectSameOnBothReaders(const Case& c) {
  const Outcome document = Read(c.reply, ListReader::kDocument);
  const Outcome stream = Read(c.reply, ListReader::kStream);
  const Outcome stream_only = Read(c.reply, ListReader::kStreamOnly);
  EXPECT_EQ(document.result, c.expected) << c.reply;
  EXPECT_EQ(stream.result, document.result) << c.reply;
  EXPECT_EQ(stream.records, document.records) << c.reply;
  if (c.stream_decides) {
    EXPECT_EQ(stream_only.result, document.result) << c.reply;
    EXPECT_EQ(stream_only.records, document.records) << c.reply;
  } else {
    EXPECT_EQ(stream_only.result, -1) << c.reply;
    EXPECT_EQ(stream_only.records, Describe(Held())) << c.reply;
  }
}

TEST(GameListReply, BothReadersGiveEqualRecords) {
  test_support::ScopedRoot root;
  const std::string one = R"({"NGD_GameId":10001,"NGD_ShortName":"one"})";
  const Case cases[] = {
      {Reply(one + R"(,{"NGD_GameId":10002,"GameSize":"12kb","EnglishName":"Two",
          "NGD_SetupExePath":"setup.exe"})"), true, 1},
      // Of two entries with one id the first is kept.
      {Reply(one + R"(,{"NGD_GameId":"10001","NGD_ShortName":"second"})"), true, 1},
      // Of two members with one key the last counts, whatever its type.
      {Reply(R"({"NGD_GameId":1,"NGD_ShortName":"x","NGD_ShortName":5})"), true, 1},
      {Reply(R"({"NGD_GameId":1,"NGD_ShortName":{"a":[1]},"NGD_ShortName":"y"})"), true, 1},
      {Reply(R"({"NGD_GameId":1,"NGD_ShortName":"y","NGD_ShortName":[1,2]})"), true, 1},
      {R"({"resultCode":1,"result":[{"NGD_GameId":1}],"result":[{"NGD_GameId":2}]})", true, 1},
      {R"({"resultCode":1,"result":[{"NGD_GameId":1}],"result":5})", true, 0},
      {R"({"resultCode":1,"result":[{"NGD_GameId":1}],"result":null})", true, 0},
      {R"({"result":[{"NGD_GameId":1}],"resultCode":0,"resultCode":1})", true, 1},
      {R"({"resultCode":1,"result":{"NGD_GameId":1}})", true, 0},
      // The code by the reply-reading rules.
      {R"({"resultCode":"1","result":[{"NGD_GameId":1}]})", true, 1},
      {R"({"resultCode":" +1abc","result":[{"NGD_GameId":1}]})", true, 1},
      {R"({"resultCode":1.0,"result":[{"NGD_GameId":1}]})", true, 0},
      {R"({"resultCode":true,"result":[{"NGD_GameId":1}]})", true, 0},
      {R"({"resultCode":null,"result":[{"NGD_GameId":1}]})", true, 0},
      {R"({"resultCode":[1],"result":[{"NGD_GameId":1}]})", true, 0},
      {R"({"resultCode":4294967297,"result":[{"NGD_GameId":1}]})", true, 0},
      {R"({"result":[{"NGD_GameId":1}]})", true, 0},
      {R"({})", true, 0},
      // Entries that are no objects are skipped; a list without a game is rejected.
      {Reply(R"(1,"x",null,true,[{"NGD_GameId":5}],{"NGD_GameId":6})"), true, 1},
      {Reply(R"(1,"x",[{"NGD_GameId":5}])"), true, 0},
      {Reply(""), true, 0},
      // Values of every type in every kind of field.
      {Reply(R"({"NGD_GameId":10003.5,"EnglishName":true,"NGD_ShortName":false,
          "NGD_RunWithAdministrator":"1","NGD_CompatilibityMode":7,"NU_BgUrl":12})"), true, 1},
      {Reply(R"({"NGD_GameId":99999999999999999999,"NGD_ShortName":18446744073709551615})"),
       true, 1},
      {Reply(R"({"NGD_GameId":18446744073709551615,"NGD_ShortName":-9223372036854775808})"),
       true, 1},
      {Reply(R"({"NGD_GameId":-9223372036854775809,"NGD_ShortName":-0,"GameSpace":-7})"), true,
       1},
      {Reply(R"({"NGD_GameId":1,"NGD_Location":null,"NGD_RunParam":{},"Extra":{"a":[[{}]]}})"),
       true, 1},
      {Reply(R"({"NGD_GameId":1,"NGD_ShortName":1.5})"), false, 1},  // a real as text
      {Reply(R"({"NGD_GameId":1,"Score":1e400})"), false, 0},         // beyond a double
      {Reply(R"({"NGD_GameId":1,"Score":1.7976931348623157e308})"), false, 1},  // the largest
      {Reply(R"({"NGD_GameId":1,"NGD_RunParam":")" + std::string(70000, 'p') + R"(\n"})"), true, 1},
      {Reply(R"({"NGD_GameId":01})"), false, 1},                      // a lenient number
      // The \u rules of the text pre-pass.
      {Reply(R"({"NGD_GameId":1,"NGD_ShortName":"\u4ed9\u5251","EnglishName":"\u4ed9"})"), true,
       1},
      {Reply(R"({"NGD_GameId":1,"NGD_ShortName":"caf\u00e9 \ud83d\ude00","NGD_RunParam":"a\u0000b"})"),
       true, 1},
      {Reply(R"({"NGD_Game\u0049d":7,"NGD_ShortName":"\"q\" \\ \/ \n"})"), true, 1},
      {Reply(R"({"NGD_GameId":1,"NGD_ShortName":"\u12"})"), false, 0},
      {Reply(R"({"NGD_GameId":1,"NGD_ShortName":"\ud800x"})"), false, 0},
      {Reply(one) + R"( trailing "\u12")", false, 0},
      // What the streaming reader leaves to the document.
      {"/* note */" + Reply(one), false, 1},
      {Reply("{\"NGD_GameId\":1,\"NGD_ShortName\":\"tab\tin\"}"), false, 1},
      {"\xEF\xBB\xBF" + Reply(one), false, 0},
      {"[" + Reply(one) + "]", false, 0},
      {R"({"resultCode":1,"deep":)" + std::string(100, '[') + std::string(100, ']') +
           R"(,"result":[{"NGD_GameId":1}]})", false, 1},
      {"", false, 0},
      {"not json", false, 0},
      // Text after the reply is ignored.
      {Reply(one) + " xyz", true, 1},
      {Reply(one) + std::string(1, '\0') + "junk", true, 1},
      {"\n\t " + Reply(one), true, 1},
  };
  for (const Case& c : cases) ExpectSameOnBothReaders(c);
}

// The simulator's catalogue as it sends it, and with every non-ASCII character escaped.
// The stream scans strings 16 bytes at a time and decodes them where they lie: escapes on
// every side of a step, strings that fill the steps exactly, and text cut inside a string.
TEST(GameListReply, StringsAroundTheScansSixteenByteSteps) {
  test_support::ScopedRoot root;
  for (std::size_t length = 0; length <= 40; ++length) {
    const std::string plain(length, 'a');
    for (std::size_t at = 0; at <= length; at += length > 8 ? 7 : 1) {
      const std::string escaped = plain.substr(0, at) + R"(\\\"\n)" + plain.substr(at);
      ExpectSameOnBothReaders({Reply(R"({"NGD_GameId":1,"NGD_ShortName":")" + escaped +
                                     R"(","NGD_RunParam":")" + plain + R"(\t","EnglishName":")" +
                                     escaped + escaped + R"("})"),
                               true, 1});
    }
    const std::string whole = Reply(R"({"NGD_GameId":1,"NGD_ShortName":")" + plain + R"("})");
    ExpectSameOnBothReaders({whole, true, 1});
    // Cut inside the string, after an escape or in a step's middle.
    const std::string cut = R"({"resultCode":1,"result":[{"NGD_GameId":1,"NGD_ShortName":")";
    ExpectSameOnBothReaders({cut + plain, false, 0});
    ExpectSameOnBothReaders({cut + plain + R"(\n)", false, 0});
    ExpectSameOnBothReaders({cut + plain + "\\", false, 0});
  }
}

TEST(GameListReply, TheSimulatorsCatalogueReadsTheSameBothWays) {
  test_support::ScopedRoot root;
  Json::Value result(Json::arrayValue);
  for (int id = 10000; id < 10050; ++id) result.append(platform_sim::CatalogueFamily::SampleGame(id));
  Json::Value reply(Json::objectValue);
  reply["resultCode"] = 1;
  reply["result"] = result;
  for (const bool utf8 : {true, false}) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["emitUTF8"] = utf8;
    const std::string text = Json::writeString(builder, reply);
    ExpectSameOnBothReaders({text, true, 1});
    std::map<int, GameInfo> games;
    ASSERT_EQ(ReadGameListReply(text, games, ListReader::kStreamOnly), 1);
    ASSERT_EQ(games.size(), 50u);
    // Escaped, a CJK character reads as its GBK bytes, which are no UTF-8.
    if (utf8) EXPECT_EQ(games.at(10042).gameName, L"游戏 10042");
    else EXPECT_NE(games.at(10042).gameName, L"游戏 10042");
    EXPECT_EQ(games.at(10042).setupFile, L"Game10042\\setup.rar");
  }
}

// The install states of the whole list come from registry passes over many games at once,
// each game's from its own registry entry.
TEST(GameListReply, InstallStatesAndSaveFoldersOfTheWholeList) {
  test_support::ScopedRoot root;
  test_support::SetRegistryString(win::HKEY_CURRENT_USER, L"SOFTWARE\\TesselClient\\Games\\10007",
                                  L"Path", L"C:\\Games\\Seven");
  test_support::SetRegistryString(win::HKEY_LOCAL_MACHINE, L"SOFTWARE\\Maker\\Eight", L"Dir",
                                  L"C:\\Games\\Eight");
  test_support::SetRegistryString(
      win::HKEY_LOCAL_MACHINE,
      L"SoftWare\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{NINE}", L"InstallLocation",
      L"C:\\Games\\Nine\\");
  test_support::SetRegistryString(win::HKEY_LOCAL_MACHINE, L"SOFTWARE\\Maker\\Gone", L"Dir",
                                  L"C:\\Games\\Gone");
  for (const wchar_t* folder : {L"C:\\Games\\Seven", L"C:\\Games\\Eight", L"C:\\Games\\Nine"})
    std::filesystem::create_directories(*win::ToHostPath(folder));
  const std::string reply = Reply(
      R"({"NGD_GameId":10007,"NGD_InstallType":2,"NGD_SaveDataParentDirectory":5,
          "NGD_SaveDataSubDirectory":"Saves"},
         {"NGD_GameId":10008,"NGD_InstallType":0,"NGD_Location":"HKEY_LOCAL_MACHINE,SOFTWARE\\Maker\\Eight,Dir"},
         {"NGD_GameId":10009,"NGD_InstallType":0,"NGD_LocationType":1,"NGD_Location":"{NINE}",
          "NGD_SaveDataParentDirectory":5,"NGD_SaveDataSubDirectory":"S"},
         {"NGD_GameId":10010,"NGD_InstallType":0,"NGD_Location":"HKEY_LOCAL_MACHINE,SOFTWARE\\Maker\\Gone,Dir"},
         {"NGD_GameId":10011,"NGD_InstallType":0,"NGD_Location":"HKEY_NOWHERE,SOFTWARE\\Maker\\Eight,Dir"},
         {"NGD_GameId":10012,"NGD_InstallType":0,"NGD_Location":"only,two"})");
  ExpectSameOnBothReaders({reply, true, 1});
  std::map<int, GameInfo> games;
  ASSERT_EQ(ReadGameListReply(reply, games, ListReader::kStreamOnly), 1);
  EXPECT_EQ(games.at(10007).installpath, L"C:\\Games\\Seven\\");
  EXPECT_EQ(games.at(10007).status, kStatusInstalled);
  EXPECT_EQ(games.at(10007).savedataFolder, "C:\\Games\\Seven\\Saves");
  EXPECT_EQ(games.at(10008).installpath, L"C:\\Games\\Eight\\");
  EXPECT_EQ(games.at(10008).status, kStatusInstalled);
  EXPECT_EQ(games.at(10009).installpath, L"C:\\Games\\Nine\\");
  EXPECT_EQ(games.at(10009).savedataFolder, "C:\\Games\\Nine\\S");
  EXPECT_EQ(games.at(10010).installpath, L"C:\\Games\\Gone\\");  // found, but no folder
  EXPECT_EQ(games.at(10010).status, kStatusNotInstalled);
  EXPECT_TRUE(games.at(10011).installpath.empty());
  EXPECT_TRUE(games.at(10012).installpath.empty());
  // The same records as one read per game gives.
  for (const auto& [id, game] : games) {
    GameInfo alone = game;
    alone.installpath.clear();
    alone.status = kStatusNotInstalled;
    alone.RefreshInstallState();
    EXPECT_EQ(alone.installpath, game.installpath) << id;
    EXPECT_EQ(alone.status, game.status) << id;
  }
}

// A list of several passes' worth: games without a registry entry to read between those with
// one, installed games in every pass.
TEST(GameListReply, InstallStatesOfAListOfManyPasses) {
  test_support::ScopedRoot root;
  std::string entries;
  for (int i = 0; i < 1300; ++i) {
    const int id = 20000 + i;
    if (!entries.empty()) entries += ',';
    if (i % 3 == 2) {  // nothing to read: "NGD_Location" is not a registry triple
      entries += "{\"NGD_GameId\":" + std::to_string(id) + ",\"NGD_InstallType\":0}";
      continue;
    }
    entries += "{\"NGD_GameId\":" + std::to_string(id) + ",\"NGD_InstallType\":2}";
    if (i % 97 == 0) {
      const std::wstring folder = L"C:\\Games\\G" + std::to_wstring(id);
      test_support::SetRegistryString(win::HKEY_CURRENT_USER,
                                      L"SOFTWARE\\TesselClient\\Games\\" + std::to_wstring(id),
                                      L"Path", folder);
      std::filesystem::create_directories(*win::ToHostPath(folder));
    }
  }
  std::map<int, GameInfo> games;
  ASSERT_EQ(ReadGameListReply(Reply(entries), games, ListReader::kStreamOnly), 1);
  ASSERT_EQ(games.size(), 1300u);
  int installed = 0;
  for (const auto& [id, game] : games) {
    const int i = id - 20000;
    const bool expected = i % 3 != 2 && i % 97 == 0;
    EXPECT_EQ(game.status == kStatusInstalled, expected) << id;
    EXPECT_EQ(game.installpath,
              expected ? L"C:\\Games\\G" + std::to_wstring(id) + L"\\" : L"") << id;
    installed += game.status == kStatusInstalled;
  }
  EXPECT_EQ(installed, 10);
}

}  // namespace
}  // namespace games
