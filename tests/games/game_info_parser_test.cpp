// The catalogue entry parser: which key fills which field and how each is read.
#include "games/game_info_parser.h"

#include <gtest/gtest.h>
#include <json/writer.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "foundation/text_conversions.h"
#include "games/game_list_reply.h"
#include "platform/win/paths.h"
#include "tests/support/registry_values.h"
#include "tests/support/scoped_root.h"
#include "tools/platform-sim/families/catalogue_family.h"
#include "webservices/reply_reader.h"

namespace games {
namespace {

using webservices::ParseReply;

using games::GameInfo;
using Field = std::function<std::string(const GameInfo&)>;

// Renders the wide fields as UTF-8, so every Field lambda returns a std::string that can be
// compared with the UTF-8 literals in the tables.
std::string Utf8(const std::wstring& text) { return foundation::WideToUtf8(text); }

// Goes through the client's own reply reader. A parse failure is reported together with the text,
// and the value is still returned so the caller's own checks also run and report.
Json::Value Parse(const char* text) {
  Json::Value value;
  EXPECT_TRUE(ParseReply(text, value)) << text;
  return value;
}

// The record of one entry (JSON text of an object) as the streaming list reader builds it.
GameInfo StreamRecord(const std::string& entry) {
  // Wraps the entry as the only element of a result array with resultCode 1, and requires the
  // stream-only read to return 1.
  std::map<int, GameInfo> games;
  EXPECT_EQ(ReadGameListReply(R"({"resultCode":1,"result":[)" + entry + "]}", games,
                              ListReader::kStreamOnly),
            1)
      << entry;
  // A default record is returned when the reader produced none. The field checks then compare
  // against defaults instead of dereferencing an empty map.
  return games.empty() ? GameInfo{} : games.begin()->second;
}

// The value's JSON text with non-ASCII characters as UTF-8 (a \u escape of a CJK
// character would read as GBK bytes).
std::string Text(const Json::Value& value) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  builder["emitUTF8"] = true;
  return Json::writeString(builder, value);
}

// One table row. The key and the raw JSON value are joined into a one-member object, and field
// turns the target GameInfo member into text for comparison with expected.
struct KeyCase {
  const char* key;
  const char* value;  // JSON text of the member's value
  Field field;
  std::string expected;
};

// Each Field renders one member as text: numbers through std::to_string, wide strings through
// Utf8, narrow strings as stored. This lets a single KeyCase type cover members of every type.
const Field kId = [](const GameInfo& g) { return std::to_string(g.id); };
const Field kGameSize = [](const GameInfo& g) { return std::to_string(g.gameSize); };
const Field kGameSpace = [](const GameInfo& g) { return std::to_string(g.gameSpace); };
const Field kMaskColor = [](const GameInfo& g) { return std::to_string(g.maskColorID); };
const Field kLaunchType = [](const GameInfo& g) { return std::to_string(g.launchType); };
const Field kGameName = [](const GameInfo& g) { return Utf8(g.gameName); };
const Field kProductName = [](const GameInfo& g) { return g.productName; };
const Field kLauncher = [](const GameInfo& g) { return Utf8(g.gameLauncherEXE); };
const Field kRealRunExe = [](const GameInfo& g) { return Utf8(g.gameRealRunExe); };
const Field kUninstaller = [](const GameInfo& g) { return Utf8(g.unSetupExePath); };
const Field kLocationType = [](const GameInfo& g) { return std::to_string(g.locationSearchType); };
const Field kSearchString = [](const GameInfo& g) { return Utf8(g.searchString); };
const Field kCoverUrl = [](const GameInfo& g) { return g.cover.url; };
const Field kBackgroundUrl = [](const GameInfo& g) { return g.background.url; };
const Field kIconUrl = [](const GameInfo& g) { return g.icon.url; };
const Field kShortcutUrl = [](const GameInfo& g) { return g.shortcutIcon.url; };
const Field kTorrentUrl = [](const GameInfo& g) { return g.torrentUrl; };
const Field kConfigExe = [](const GameInfo& g) { return Utf8(g.configExePath); };
const Field kInstallType = [](const GameInfo& g) { return std::to_string(g.installType); };
const Field kRunParam = [](const GameInfo& g) { return Utf8(g.runParam); };
const Field kUploadAuthority = [](const GameInfo& g) { return std::to_string(g.uploadAuthority); };
const Field kCompat = [](const GameInfo& g) { return g.compatibilityModeReg; };
const Field kSetupFile = [](const GameInfo& g) { return Utf8(g.setupFile); };
// Every id is followed by ';', so "30001;30002;" means two ids and "" means none.
const Field kEnvironments = [](const GameInfo& g) {
  std::string ids;
  for (const int id : g.runEnvironments) ids += std::to_string(id) + ";";
  return ids;
};

// Each row is checked against both the tree parser and the streaming reader, so the two paths must
// agree key by key, including on rejected values.
TEST(ParseGameInfo, KeyTable) {
  // Keys match exactly and case-sensitively. Only the spellings listed with a filled result are
  // read; "ngd_gameid", "PlatformId", "NGD_LauncherExePath", "XGP_BoxShortcutIcon",
  // "NGD_CompatibilityMode" and "NGD_RunEnvironment" leave their field at its default. An id too
  // large for int clamps, so 99999999999 gives 2147483647. Only 1 or "1" sets the administrator
  // flag; true and 2 do not.
  const KeyCase cases[] = {
      // Numbers: integers, leading numbers of strings; anything else 0.
      {"NGD_GameId", "10001", kId, "10001"},
      {"NGD_GameId", "\"10002abc\"", kId, "10002"},
      {"NGD_GameId", "10003.5", kId, "0"},
      {"NGD_GameId", "true", kId, "0"},
      {"NGD_GameId", "[10004]", kId, "0"},
      {"NGD_GameId", "99999999999", kId, "2147483647"},
      {"ngd_gameid", "10005", kId, "0"},
      {"GameSize", "\" 512\"", kGameSize, "512"},
      {"GameSpace", "2048", kGameSpace, "2048"},
      {"NGD_MaskColor", "3", kMaskColor, "3"},
      {"PlatFormId", "4", kLaunchType, "4"},
      {"PlatformId", "4", kLaunchType, "0"},
      {"NGD_LocationType", "\"1\"", kLocationType, "1"},
      {"NGD_InstallType", "2", kInstallType, "2"},
      {"NGD_InstallType", "null", kInstallType, "0"},
      {"NGD_UploadAuthority", "1", kUploadAuthority, "1"},
      // Wide texts: the value's string form read as UTF-8.
      {"NGD_ShortName", "\"仙剑\"", kGameName, "仙剑"},
      {"NGD_ShortName", "12", kGameName, "12"},
      {"NGD_ShortName", "{\"a\":1}", kGameName, ""},
      {"NGD_LuncherExePath", "\"bin\\\\start.exe\"", kLauncher, "bin\\start.exe"},
      {"NGD_LauncherExePath", "\"bin\\\\start.exe\"", kLauncher, ""},
      {"NGD_GameRunExePath", "\"game.exe\"", kRealRunExe, "game.exe"},
      {"NGD_UnInstallExePath", "\"unins000.exe\"", kUninstaller, "unins000.exe"},
      {"NGD_Location", "\"HKEY_LOCAL_MACHINE,SOFTWARE\\\\X,Path\"", kSearchString,
       "HKEY_LOCAL_MACHINE,SOFTWARE\\X,Path"},
      {"NGD_ConfigExePath", "\"cfg.exe\"", kConfigExe, "cfg.exe"},
      {"NGD_RunParam", "\"-window\"", kRunParam, "-window"},
      // Narrow texts: strings as they are, booleans as words, anything else empty.
      {"EnglishName", "\"Foo\"", kProductName, "Foo"},
      {"EnglishName", "true", kProductName, "true"},
      {"EnglishName", "12", kProductName, ""},
      {"XG_ImageUrl", "\"http://h/c.jpg\"", kCoverUrl, "http://h/c.jpg"},
      {"NU_BgUrl", "\"http://h/b.jpg\"", kBackgroundUrl, "http://h/b.jpg"},
      {"NU_IconUrl", "\"http://h/i.png\"", kIconUrl, "http://h/i.png"},
      {"XGP_BoxShortcoutIcon", "\"http://h/s.ico\"", kShortcutUrl, "http://h/s.ico"},
      {"XGP_BoxShortcutIcon", "\"http://h/s.ico\"", kShortcutUrl, ""},
      {"NGD_TorrentUrl", "\"http://h/t.torrent\"", kTorrentUrl, "http://h/t.torrent"},
      {"NGD_TorrentUrl", "[\"x\"]", kTorrentUrl, ""},
      // Compatibility mode alone: a tilde and two blanks before the layer.
      {"NGD_CompatilibityMode", "7", kCompat, "~  WINXPSP3"},
      {"NGD_CompatibilityMode", "7", kCompat, ""},
      {"NGD_RunWithAdministrator", "1", kCompat, "~ RUNASADMIN"},
      {"NGD_RunWithAdministrator", "\"1\"", kCompat, "~ RUNASADMIN"},
      {"NGD_RunWithAdministrator", "true", kCompat, ""},
      {"NGD_RunWithAdministrator", "2", kCompat, ""},
      // Prerequisites: decimal ids joined by ","; pieces that are no positive id passed over.
      {"NGD_RunEnvironments", "\"30001,30002\"", kEnvironments, "30001;30002;"},
      {"NGD_RunEnvironments", "\" 7 ,x,-3,0,,12abc\"", kEnvironments, "7;12;"},
      {"NGD_RunEnvironments", "\"99999999999\"", kEnvironments, ""},
      {"NGD_RunEnvironments", "\"\"", kEnvironments, ""},
      {"NGD_RunEnvironments", "30001", kEnvironments, ""},
      {"NGD_RunEnvironments", "[30001]", kEnvironments, ""},
      {"NGD_RunEnvironment", "\"30001\"", kEnvironments, ""},
  };
  for (const KeyCase& c : cases) {
    // For example, {"NGD_GameId":"10002abc"} must give id 10002, because only the leading digits
    // of a string are taken.
    const std::string text = std::string("{\"") + c.key + "\":" + c.value + "}";
    const GameInfo game = ParseGameInfo(Parse(text.c_str()));
    EXPECT_EQ(c.field(game), c.expected) << text;
    // Every parse sets needsSave, even when the key is unknown or its value is rejected.
    EXPECT_TRUE(game.needsSave) << text;
    // The same object text is read through the streaming path.
    const GameInfo streamed = StreamRecord(text);
    EXPECT_EQ(c.field(streamed), c.expected) << "stream: " << text;
    EXPECT_TRUE(streamed.needsSave) << text;
  }
}

TEST(ParseGameInfo, EmptyEntryGivesTheDefaultsWithIdZero) {
  // Inputs that are not objects (an array, null, a string) are handled like an empty object: no
  // member is read, yet needsSave is still set.
  for (const char* text : {"{}", "[]", "null", "\"text\""}) {
    const GameInfo game = ParseGameInfo(Parse(text));
    EXPECT_EQ(game.id, 0) << text;
    EXPECT_EQ(game.launchType, 0) << text;
    EXPECT_EQ(game.productType, 0) << text;
    EXPECT_EQ(game.status, 0) << text;
    EXPECT_TRUE(game.gameName.empty()) << text;
    EXPECT_TRUE(game.setupFile.empty()) << text;
    EXPECT_TRUE(game.savedataFolder.empty()) << text;
    EXPECT_TRUE(game.compatibilityModeReg.empty()) << text;
    EXPECT_TRUE(game.needsSave) << text;
  }
}

TEST(ParseGameInfo, CompleteEntryFillsEveryCatalogueField) {
  // Kept alive for the whole test, so the Documents path fetched below comes from the same setup
  // the parser sees while it fills savedataFolder.
  test_support::ScopedRoot root;
  const GameInfo parsed = ParseGameInfo(platform_sim::CatalogueFamily::SampleGame(10042));
  // Text() re-serialises the same sample with raw UTF-8, so the streaming reader gets an identical
  // entry.
  const GameInfo streamed = StreamRecord(Text(platform_sim::CatalogueFamily::SampleGame(10042)));
  // Both records must satisfy every expectation below, so a field the streaming path misses fails
  // here.
  for (const GameInfo& game : {parsed, streamed}) {
  EXPECT_EQ(game.id, 10042);
  EXPECT_EQ(game.gameSize, 1024);
  EXPECT_EQ(game.gameSpace, 4096);
  // The sample derives the mask colour from its id: 1 + 10042 % 7 = 1 + 4 = 5.
  EXPECT_EQ(game.maskColorID, 1 + 10042 % 7);
  EXPECT_EQ(game.launchType, 1);
  EXPECT_EQ(game.gameName, L"游戏 10042");
  EXPECT_EQ(game.productName, "Game10042");
  EXPECT_EQ(game.gameLauncherEXE, L"bin\\launcher.exe");
  EXPECT_EQ(game.gameRealRunExe, L"bin\\game.exe");
  EXPECT_EQ(game.setupFile, L"Game10042\\setup.rar");
  EXPECT_EQ(game.unSetupExePath, L"uninstall.exe");
  EXPECT_EQ(game.locationSearchType, 0);
  EXPECT_EQ(game.searchString, L"HKEY_LOCAL_MACHINE,SOFTWARE\\Game10042,Path");
  EXPECT_EQ(game.cover.url, "http://127.0.0.1/img/cover10042.jpg");
  EXPECT_EQ(game.background.url, "http://127.0.0.1/img/bg10042.jpg");
  EXPECT_EQ(game.icon.url, "http://127.0.0.1/img/icon10042.png");
  EXPECT_EQ(game.shortcutIcon.url, "http://127.0.0.1/img/shortcut10042.ico");
  EXPECT_EQ(game.torrentUrl, "http://127.0.0.1/torrent/10042.torrent");
  EXPECT_EQ(game.configExePath, L"config.exe");
  EXPECT_EQ(game.installType, 1);
  EXPECT_EQ(game.runParam, L"-fullscreen");
  EXPECT_EQ(game.uploadAuthority, 1);
  // Resolved against the Documents folder, converted to the ANSI code page, as kind 1 does in
  // SaveDataFolderByKind.
  EXPECT_EQ(game.savedataFolder,
            foundation::WideToAnsi(win::SHGetFolderPath(win::CSIDL_PERSONAL)) +
                "\\Game10042\\Saves");
  // The sample's administrator flag and compatibility mode combine into one string: the
  // administrator word first, then the layer.
  EXPECT_EQ(game.compatibilityModeReg, "~ RUNASADMIN WINXPSP3");
  // No catalogue key fills these; the picture paths wait for the picture cache.
  EXPECT_TRUE(game.gameType.empty());
  EXPECT_TRUE(game.runEnvironments.empty());
  EXPECT_TRUE(game.launchPageUrl.empty());
  EXPECT_TRUE(game.reserved9.empty());
  EXPECT_EQ(game.reserved25, 0);
  EXPECT_EQ(game.reserved28, 0);
  EXPECT_TRUE(game.icon.filePath.empty());
  EXPECT_TRUE(game.cover.fileName.empty());
  EXPECT_TRUE(game.maskImage.empty());
  EXPECT_TRUE(game.installpath.empty());
  EXPECT_EQ(game.status, 0);
  }
}

// A nullptr leaves the member out of the entry entirely, which is distinct from an empty string.
struct SetupCase {
  const char* english_name;  // nullptr: member missing
  const char* setup;         // nullptr: member missing
  std::wstring expected;
};

// Names longer than the short-text decoding buffer, ASCII and not.
const std::string kLongAsciiName(300, 'n');
// 100 copies of a three-byte UTF-8 character, so 300 bytes, the same byte length as
// kLongAsciiName.
std::string LongChineseName() {
  std::string name;
  for (int i = 0; i < 100; ++i) name += "仙";
  return name;
}
const std::string kLongChineseName = LongChineseName();

// setupFile is EnglishName, a backslash, then NGD_SetupExePath; a sub-folder inside the setup part
// such as disk1\setup.exe is kept. With no setup member only the name and a trailing backslash
// remain. A missing name, "..", a name holding a separator or a drive, or a setup path that
// climbs, starts at the root or names a drive, gives an empty setupFile.
TEST(ParseGameInfo, SetupFileIsEnglishNameThenSetupNameWhenBothAreSafe) {
  const SetupCase cases[] = {
      {"Foo", "setup.exe", L"Foo\\setup.exe"},
      {kLongAsciiName.c_str(), "setup.exe", std::wstring(300, L'n') + L"\\setup.exe"},
      {kLongChineseName.c_str(), "disk1\\setup.exe", std::wstring(100, L'仙') + L"\\disk1\\setup.exe"},
      {kLongChineseName.c_str(), nullptr, std::wstring(100, L'仙') + L"\\"},
      {"Foo", "disk1\\setup.exe", L"Foo\\disk1\\setup.exe"},
      {"仙剑", "setup.exe", L"仙剑\\setup.exe"},
      {"Foo", nullptr, L"Foo\\"},
      {nullptr, "setup.exe", L""},
      {"..", "setup.exe", L""},
      {"Foo\\..", "setup.exe", L""},
      {"Foo\\Bar", "setup.exe", L""},
      {"C:", "setup.exe", L""},
      {"Foo", "..\\..\\Windows\\evil.exe", L""},
      {"Foo", "\\evil.exe", L""},
      {"Foo", "C:\\evil.exe", L""},
  };
  for (const SetupCase& c : cases) {
    // Built as a Json::Value so an omitted member is truly absent, then serialised with Text for
    // the streaming check.
    Json::Value entry(Json::objectValue);
    if (c.english_name != nullptr) entry["EnglishName"] = c.english_name;
    if (c.setup != nullptr) entry["NGD_SetupExePath"] = c.setup;
    EXPECT_EQ(ParseGameInfo(entry).setupFile, c.expected)
        << (c.english_name ? c.english_name : "-") << " / " << (c.setup ? c.setup : "-");
    EXPECT_EQ(StreamRecord(Text(entry)).setupFile, c.expected) << Text(entry);
  }
}

// The parent kind selects the base folder: 1 is Documents, 2 the profile folder, 3 and 4 roaming
// AppData, 5 the sub-folder alone, and 0 and 6 give nothing. A trailing separator is dropped. A
// sub-folder that climbs, names a drive or starts at the root gives empty. Long and non-ASCII
// sub-folders are kept, converted to ANSI.
TEST(ParseGameInfo, SaveDataFolderByKind) {
  test_support::ScopedRoot root;
  const std::string documents = foundation::WideToAnsi(win::SHGetFolderPath(win::CSIDL_PERSONAL));
  // The profile folder is taken as Documents without its last component, e.g. "X\\Documents" gives
  // "X".
  const std::string profile = documents.substr(0, documents.rfind('\\'));
  const std::string roaming = foundation::WideToAnsi(win::SHGetFolderPath(win::CSIDL_APPDATA));
  struct Case {
    int kind;
    std::string sub;
    std::string expected;
  } cases[] = {
      {0, "Saves", ""},
      {1, "My Games\\Foo\\", documents + "\\My Games\\Foo"},
      {1, "", documents},
      {2, "Saved Games", profile + "\\Saved Games"},
      {3, "Foo", roaming + "\\Foo"},
      {4, "Foo", roaming + "\\Foo"},
      {5, "Saves", "Saves"},  // not installed: the sub-folder alone
      {6, "Saves", ""},
      {1, "..\\..\\..\\Windows", ""},
      {1, "C:\\Windows", ""},
      {3, "\\Windows", ""},
      {1, "存档\\第一", documents + "\\" + foundation::WideToAnsi(L"存档\\第一")},
      {3, "Saves\\" + std::string(200, 's'), roaming + "\\Saves\\" + std::string(200, 's')},
  };
  for (const Case& c : cases) {
    Json::Value entry(Json::objectValue);
    // The kind is stored as a JSON integer and the sub-folder as a JSON string, matching how the
    // catalogue sends them.
    entry["NGD_SaveDataParentDirectory"] = c.kind;
    entry["NGD_SaveDataSubDirectory"] = c.sub;
    EXPECT_EQ(ParseGameInfo(entry).savedataFolder, c.expected) << c.kind << " " << c.sub;
    EXPECT_EQ(StreamRecord(Text(entry)).savedataFolder, c.expected) << Text(entry);
  }
}

// An install path is recorded in the current user's registry under the game id, and that folder is
// created at its host mapping before parsing. A game found installed gets its folder, the
// installed status, and a kind-5 save folder placed below the folder.
TEST(ParseGameInfo, InstalledGameGetsItsFolderStatusAndSaveFolderBelowIt) {
  test_support::ScopedRoot root;
  test_support::SetRegistryString(win::HKEY_CURRENT_USER, L"SOFTWARE\\TesselClient\\Games\\10007",
                                  L"Path", L"C:\\Games\\Foo");
  std::filesystem::create_directories(*win::ToHostPath(L"C:\\Games\\Foo"));
  const char* entry = R"({"NGD_GameId":10007,"NGD_InstallType":1,"NGD_SaveDataParentDirectory":5,
          "NGD_SaveDataSubDirectory":"Saves"})";
  for (const GameInfo& game : {ParseGameInfo(Parse(entry)), StreamRecord(entry)}) {
    // The registry value "C:\\Games\\Foo" gains a trailing backslash.
    EXPECT_EQ(game.installpath, L"C:\\Games\\Foo\\");
    EXPECT_EQ(game.status, games::kStatusInstalled);
    // The relative "Saves" from kind 5 is joined below the install folder: "C:\\Games\\Foo\\" +
    // "Saves".
    EXPECT_EQ(game.savedataFolder, "C:\\Games\\Foo\\Saves");
  }
}

// The folder that is read and written: a relative one (resolved before the install) lies
// below the install folder the game has now.
TEST(SaveDataFolderPath, ARelativeFolderLiesBelowTheInstallFolder) {
  // A relative folder is joined to installpath. Without an install path, or with an empty folder,
  // the result is empty. Drive and UNC paths are returned unchanged whatever the install folder. A
  // relative folder that climbs out of the install folder gives empty.
  struct Case {
    const char* folder;
    const wchar_t* installpath;
    std::string expected;
  } cases[] = {
      {"saves", L"C:\\Games\\Foo\\", "C:\\Games\\Foo\\saves"},
      {"saves\\slot", L"C:\\Games\\Foo\\", "C:\\Games\\Foo\\saves\\slot"},
      {"saves", L"", ""},  // not installed
      {"C:\\Games\\Foo\\Saves", L"D:\\Other\\", "C:\\Games\\Foo\\Saves"},
      {"\\\\server\\saves", L"C:\\Games\\Foo\\", "\\\\server\\saves"},
      {"", L"C:\\Games\\Foo\\", ""},
      {"..\\..\\Windows", L"C:\\Games\\Foo\\", ""},  // out of the install folder
  };
  for (const Case& c : cases) {
    GameInfo game;
    game.savedataFolder = c.folder;
    game.installpath = c.installpath;
    EXPECT_EQ(game.SaveDataFolderPath(), c.expected) << c.folder;
  }
}

// The text "1,2,...,40," yields only the first kMaxEnvironmentIds ids, in order.
TEST(ReadEnvironmentIds, TakesAtMostTheBoundOfIdsFromATextWithinItsLength) {
  std::string many;
  for (int i = 1; i <= 40; ++i) many += std::to_string(i) + ",";
  const std::vector<int> ids = ReadEnvironmentIds(many);
  ASSERT_EQ(ids.size(), kMaxEnvironmentIds);
  EXPECT_EQ(ids.front(), 1);
  EXPECT_EQ(ids.back(), static_cast<int>(kMaxEnvironmentIds));
  // "5" followed by kMaxEnvironmentText - 1 blanks is exactly the length limit, and the blanks
  // around the id are skipped.
  std::string padded = "5" + std::string(kMaxEnvironmentText - 1, ' ');
  EXPECT_EQ(ReadEnvironmentIds(padded), std::vector<int>{5});
  // One character past the limit rejects the whole text instead of truncating it, so no id is
  // read.
  EXPECT_TRUE(ReadEnvironmentIds(padded + " ").empty());
}

// ParseEnvironment reads the same keys as a game entry but marks the record as
// kProductEnvironment.
TEST(ParseEnvironment, AnEntryGivesAnEnvironmentRecordWithTheGamesFields) {
  Json::Value entry = platform_sim::CatalogueFamily::SampleGame(30001);
  // The name is replaced to show NGD_ShortName is still read for an environment; the other
  // expected values come from the sample built for id 30001.
  entry["NGD_ShortName"] = "运行库";
  const PackageInfo environment = ParseEnvironment(entry);
  EXPECT_EQ(environment.productType, kProductEnvironment);
  EXPECT_EQ(environment.id, 30001);
  EXPECT_EQ(environment.gameName, L"运行库");
  EXPECT_EQ(environment.gameSize, 1024);
  EXPECT_EQ(environment.setupFile, L"Game30001\\setup.rar");
  EXPECT_EQ(environment.searchString, L"HKEY_LOCAL_MACHINE,SOFTWARE\\Game30001,Path");
  EXPECT_EQ(environment.installType, 1);
  EXPECT_TRUE(environment.needsSave);
}

// The string is "~", then " RUNASADMIN" when admin is set, then a blank and the layer name when
// the mode has one. Without admin the two blanks remain, as in "~  WIN95". Modes 15 and -1 add no
// layer, and with neither part the result is empty.
TEST(MakeCompatLayerString, ModesAndAdministrator) {
  struct Case {
    int mode;
    bool admin;
    std::string expected;
  } cases[] = {
      {0, false, ""},          {0, true, "~ RUNASADMIN"},
      {7, true, "~ RUNASADMIN WINXPSP3"}, {7, false, "~  WINXPSP3"},
      {1, false, "~  WIN95"},  {14, false, "~  WIN8RTM"},
      {15, false, ""},         {-1, true, "~ RUNASADMIN"},
      {10, false, "~  VISTARTM"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MakeCompatLayerString(c.mode, c.admin), c.expected) << c.mode << " " << c.admin;
}

// FillPatchInfo writes the fields its keys map to into an existing record. Status, installpath,
// launcher and the cached icon file path are left as they were.
TEST(FillPatchInfo, KeyedFieldsFilledOthersKept) {
  games::PackageInfo patch;
  // A default-constructed PackageInfo is already a patch, so FillPatchInfo need not set the
  // product type.
  EXPECT_EQ(patch.productType, games::kProductPatch);
  patch.status = games::kStatusInstalled;
  patch.installpath = L"C:\\Patch\\";
  patch.gameLauncherEXE = L"keep.exe";
  patch.icon.filePath = L"C:\\cache\\icon.png";
  FillPatchInfo(platform_sim::CatalogueFamily::SamplePatch(77), patch);
  EXPECT_TRUE(patch.needsSave);
  EXPECT_EQ(patch.id, 77);
  EXPECT_EQ(patch.torrentUrl, "http://127.0.0.1/patch/77.rar");
  EXPECT_EQ(patch.version, "1.0.77");
  EXPECT_EQ(patch.gameName, L"补丁 77");
  EXPECT_EQ(patch.icon.url, "http://127.0.0.1/img/patch77.png");
  EXPECT_EQ(patch.productName, "Patch77");
  EXPECT_EQ(patch.setupFile, L"Patch77\\patch.exe");
  EXPECT_EQ(patch.status, games::kStatusInstalled);
  EXPECT_EQ(patch.installpath, L"C:\\Patch\\");
  EXPECT_EQ(patch.gameLauncherEXE, L"keep.exe");
  EXPECT_EQ(patch.icon.filePath, L"C:\\cache\\icon.png");

  // A second fill of the same record: the string "78" is read as the id, and setupFile is empty
  // because XP_Exe climbs with "..". The version from the first fill becomes "" although this
  // entry has no version key, so keyed fields are rewritten even when their key is absent.
  FillPatchInfo(Parse(R"({"XP_ID":"78","XP_EnglishName":"P","XP_Exe":"..\\x.exe"})"), patch);
  EXPECT_EQ(patch.id, 78);
  EXPECT_EQ(patch.setupFile, L"");
  EXPECT_EQ(patch.version, "");
}

}  // namespace
}  // namespace games
