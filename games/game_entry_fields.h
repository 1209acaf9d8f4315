// The catalogue entry's keys and how a game record is built from them, shared by the two
// readers of the list (the parsed document and the streaming reader). The keys are the
// service's own, misspellings included.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "games/game_info_parser.h"
#include "games/product_info.h"

namespace games {

enum class GameKey : std::uint8_t {
  kGameId, kGameSize, kGameSpace, kMaskColor, kPlatformId, kShortName, kEnglishName,
  kLauncherExePath, kGameRunExePath, kSetupExePath, kUninstallExePath, kLocationType,
  kLocation, kImageUrl, kBackgroundUrl, kIconUrl, kShortcutIcon, kTorrentUrl,
  kConfigExePath, kInstallType, kRunParam, kUploadAuthority, kSaveDataParent,
  kSaveDataSub, kCompatibilityMode, kRunWithAdministrator, kRunEnvironments, kCount
};

inline constexpr std::array<std::string_view, static_cast<std::size_t>(GameKey::kCount)>
    kGameKeyNames = {
        "NGD_GameId",           "GameSize",
        "GameSpace",            "NGD_MaskColor",
        "PlatFormId",           "NGD_ShortName",
        "EnglishName",          "NGD_LuncherExePath",
        "NGD_GameRunExePath",   "NGD_SetupExePath",
        "NGD_UnInstallExePath", "NGD_LocationType",
        "NGD_Location",         "XG_ImageUrl",
        "NU_BgUrl",             "NU_IconUrl",
        "XGP_BoxShortcoutIcon", "NGD_TorrentUrl",
        "NGD_ConfigExePath",    "NGD_InstallType",
        "NGD_RunParam",         "NGD_UploadAuthority",
        "NGD_SaveDataParentDirectory", "NGD_SaveDataSubDirectory",
        "NGD_CompatilibityMode", "NGD_RunWithAdministrator",
        "NGD_RunEnvironments",
};

inline std::string_view NameOf(GameKey key) { return kGameKeyNames[static_cast<std::size_t>(key)]; }

// Where the save-data folder is to be resolved once the install state is known.
struct SaveDataSource {
  int kind = 0;
  std::string sub_folder;
};

// Fills a new game record from an entry, without its install state and save-data folder.
// `Entry` reads a member by key: Int32 and Number by the reply-reading rules, Text as
// ReadText, Wide as the value's string form read as UTF-8.
template <class Entry>
void FillGameInfo(const Entry& entry, GameInfo& game, SaveDataSource& save_data) {
  game.needsSave = true;
  game.id = entry.Int32(GameKey::kGameId);
  game.gameSize = entry.Int32(GameKey::kGameSize);
  game.gameSpace = entry.Int32(GameKey::kGameSpace);
  game.maskColorID = entry.Int32(GameKey::kMaskColor);
  game.launchType = entry.Int32(GameKey::kPlatformId);
  game.gameName = entry.Wide(GameKey::kShortName);
  game.productName = entry.Text(GameKey::kEnglishName);
  game.gameLauncherEXE = entry.Wide(GameKey::kLauncherExePath);
  game.gameRealRunExe = entry.Wide(GameKey::kGameRunExePath);
  game.setupFile = MakeSetupFile(game.productName, entry.Wide(GameKey::kSetupExePath));
  game.unSetupExePath = entry.Wide(GameKey::kUninstallExePath);
  game.locationSearchType = entry.Int32(GameKey::kLocationType);
  game.searchString = entry.Wide(GameKey::kLocation);
  game.cover.url = entry.Text(GameKey::kImageUrl);
  game.background.url = entry.Text(GameKey::kBackgroundUrl);
  game.icon.url = entry.Text(GameKey::kIconUrl);
  game.shortcutIcon.url = entry.Text(GameKey::kShortcutIcon);
  game.torrentUrl = entry.Text(GameKey::kTorrentUrl);
  game.configExePath = entry.Wide(GameKey::kConfigExePath);
  game.installType = entry.Int32(GameKey::kInstallType);
  game.runParam = entry.Wide(GameKey::kRunParam);
  game.uploadAuthority = entry.Int32(GameKey::kUploadAuthority);
  save_data.kind = entry.Int32(GameKey::kSaveDataParent);
  save_data.sub_folder = entry.Text(GameKey::kSaveDataSub);
  game.compatibilityModeReg =
      MakeCompatLayerString(entry.Int32(GameKey::kCompatibilityMode),
                            entry.Number(GameKey::kRunWithAdministrator) == 1);
  game.runEnvironments = ReadEnvironmentIds(entry.Text(GameKey::kRunEnvironments));
}

}  // namespace games
