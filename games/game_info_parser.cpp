#include "games/game_info_parser.h"

#include <array>

#include "foundation/relative_path_check.h"
#include "foundation/string_helpers.h"
#include "foundation/text_conversions.h"
#include "webservices/reply_reader.h"

namespace games {
namespace {

using webservices::Member;
using webservices::ReadInt32;
using webservices::ReadNumber;
using webservices::ReadText;

std::wstring ReadWide(const Json::Value& object, std::string_view name) {
  return foundation::JsonValueToWString(Member(object, name));
}

constexpr std::array<const char*, 14> kCompatLayers = {
    "WIN95",    "WIN98",       "NT4SP5",      "WIN2000",  "WINXP",    "WINXPSP2", "WINXPSP3",
    "WINSRV03SP1", "WINSRV08SP1", "VISTARTM", "VISTASP1", "VISTASP2", "WIN7RTM",  "WIN8RTM"};

}  // namespace

std::wstring MakeSetupFile(const std::string& product_name_utf8, const std::wstring& setup) {
  const std::wstring product_name = foundation::Utf8ToWide(product_name_utf8);
  if (!foundation::IsSafeFolderName(product_name)) return L"";
  if (!setup.empty() && !foundation::IsSafeRelativePath(setup)) return L"";
  return product_name + L"\\" + setup;
}

std::string MakeCompatLayerString(int mode, bool runAsAdministrator) {
  std::string text = runAsAdministrator ? "RUNASADMIN" : "";
  if (mode >= 1 && mode <= static_cast<int>(kCompatLayers.size()))
    text += std::string(" ") + kCompatLayers[static_cast<std::size_t>(mode - 1)];
  if (!text.empty()) text = "~ " + text;
  return text;
}

games::GameInfo ParseGameInfo(const Json::Value& entry) {
  games::GameInfo game;
  game.needsSave = true;
  game.id = ReadInt32(entry, "NGD_GameId");
  game.gameSize = ReadInt32(entry, "GameSize");
  game.gameSpace = ReadInt32(entry, "GameSpace");
  game.maskColorID = ReadInt32(entry, "NGD_MaskColor");
  game.launchType = ReadInt32(entry, "PlatFormId");
  game.gameName = ReadWide(entry, "NGD_ShortName");
  game.productName = ReadText(entry, "EnglishName");
  game.gameLauncherEXE = ReadWide(entry, "NGD_LuncherExePath");
  game.gameRealRunExe = ReadWide(entry, "NGD_GameRunExePath");
  game.setupFile = MakeSetupFile(game.productName, ReadWide(entry, "NGD_SetupExePath"));
  game.unSetupExePath = ReadWide(entry, "NGD_UnInstallExePath");
  game.locationSearchType = ReadInt32(entry, "NGD_LocationType");
  game.searchString = ReadWide(entry, "NGD_Location");
  game.cover.url = ReadText(entry, "XG_ImageUrl");
  game.background.url = ReadText(entry, "NU_BgUrl");
  game.icon.url = ReadText(entry, "NU_IconUrl");
  game.shortcutIcon.url = ReadText(entry, "XGP_BoxShortcoutIcon");
  game.torrentUrl = ReadText(entry, "NGD_TorrentUrl");
  game.configExePath = ReadWide(entry, "NGD_ConfigExePath");
  game.installType = ReadInt32(entry, "NGD_InstallType");
  game.runParam = ReadWide(entry, "NGD_RunParam");
  game.uploadAuthority = ReadInt32(entry, "NGD_UploadAuthority");
  game.ResolveSaveDataFolder(ReadInt32(entry, "NGD_SaveDataParentDirectory"),
                             ReadText(entry, "NGD_SaveDataSubDirectory"));
  game.compatibilityModeReg =
      MakeCompatLayerString(ReadInt32(entry, "NGD_CompatilibityMode"),
                            ReadNumber(entry, "NGD_RunWithAdministrator") == 1);
  return game;
}

void FillPatchInfo(const Json::Value& result, games::PackageInfo& patch) {
  patch.needsSave = true;
  patch.id = ReadInt32(result, "XP_ID");
  patch.torrentUrl = ReadText(result, "XP_DownUrl");
  patch.version = ReadText(result, "XP_Version");
  patch.gameName = ReadWide(result, "XP_Name");
  patch.icon.url = ReadText(result, "IconImgUrl");
  patch.productName = ReadText(result, "XP_EnglishName");
  patch.setupFile = MakeSetupFile(patch.productName, ReadWide(result, "XP_Exe"));
}

}  // namespace games
