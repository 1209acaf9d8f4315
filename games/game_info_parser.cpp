/*
 * Turns the catalogue's JSON entries into game, environment and patch records. JsonEntry adapts a
 * JSON object to the key-based reader that FillGameInfo expects, so the same filling serves
 * ParseGameInfo and the list builder. ParseGameInfo then resolves the save-data folder from the
 * kind and sub-folder that FillGameInfo set aside. The setup-file and compatibility helpers give
 * an empty result when their input does not qualify.
 */
#include "games/game_info_parser.h"

#include <array>
#include <cstdint>
#include <limits>
#include <string_view>

#include "foundation/relative_path_check.h"
#include "games/game_entry_fields.h"
#include "games/game_list_reply.h"
#include "games/utf8_text.h"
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

// Indexed by compatibility mode minus one, so mode 1 takes the first entry and mode 14 the last.
constexpr std::array<const char*, 14> kCompatLayers = {
    "WIN95",    "WIN98",       "NT4SP5",      "WIN2000",  "WINXP",    "WINXPSP2", "WINXPSP3",
    "WINSRV03SP1", "WINSRV08SP1", "VISTARTM", "VISTASP1", "VISTASP2", "WIN7RTM",  "WIN8RTM"};

}  // namespace

// An entry of the parsed document, read by key.
struct JsonEntry {
  const Json::Value& object;
  std::int32_t Int32(GameKey key) const { return ReadInt32(object, NameOf(key)); }
  std::int64_t Number(GameKey key) const { return ReadNumber(object, NameOf(key)); }
  std::string Text(GameKey key) const { return ReadText(object, NameOf(key)); }
  std::wstring Wide(GameKey key) const { return ReadWide(object, NameOf(key)); }
};

std::wstring MakeSetupFile(const std::string& product_name_utf8, const std::wstring& setup) {
  // Example: English name "Foo" with setup "bin\setup.exe" gives "Foo\bin\setup.exe". An empty
  // setup name passes this check and gives "Foo\".
  if (!setup.empty() && !foundation::IsSafeRelativePath(setup)) return L"";
  // The name is decoded into the file's own buffer, made once with room for the rest (a
  // name has no more characters than bytes: ASCII names fill it exactly).
  std::wstring file;
  file.reserve(product_name_utf8.size() + 1 + setup.size());
  Utf8ToWideInto(product_name_utf8, file);
  if (!foundation::IsSafeFolderName(file)) return L"";
  file.append(1, L'\\').append(setup);
  return file;
}

std::string MakeCompatLayerString(int mode, bool runAsAdministrator) {
  // "~ " and the flags, each layer after a space: "~ RUNASADMIN WINXP", "~  WINXP".
  constexpr std::string_view kAdministrator = "RUNASADMIN";
  // Example: mode 5 with administrator gives "~ RUNASADMIN WINXP", reserving 2 + 10 + 1 + 5 = 18.
  // Mode 0 or 15 with administrator gives "~ RUNASADMIN", and either without administrator gives
  // "".
  const bool layered = mode >= 1 && mode <= static_cast<int>(kCompatLayers.size());
  if (!runAsAdministrator && !layered) return {};
  const std::string_view layer = layered ? kCompatLayers[static_cast<std::size_t>(mode - 1)] : "";
  std::string text;
  text.reserve(2 + (runAsAdministrator ? kAdministrator.size() : 0) +
               (layered ? 1 + layer.size() : 0));
  text.append("~ ");
  if (runAsAdministrator) text.append(kAdministrator);
  if (layered) text.append(1, ' ').append(layer);
  return text;
}

games::GameInfo ParseGameInfo(const Json::Value& entry) {
  SaveDataSource save_data;
  games::GameInfo game;
  FillGameInfo(JsonEntry{entry}, game, save_data);
  game.ResolveSaveDataFolder(save_data.kind, save_data.sub_folder);
  return game;
}

games::PackageInfo ParseEnvironment(const Json::Value& entry) {
  const games::GameInfo game = ParseGameInfo(entry);
  games::PackageInfo environment;
  // Only the ProductInfo part of the game record is copied, so the game-only fields are dropped
  // before the type is set to environment.
  static_cast<ProductInfo&>(environment) = static_cast<const ProductInfo&>(game);
  environment.productType = kProductEnvironment;
  return environment;
}

std::vector<int> ReadEnvironmentIds(std::string_view text) {
  std::vector<int> ids;
  if (text.size() > kMaxEnvironmentText) return ids;
  // Each pass cuts one piece at the next comma. Example: "12,7," gives 12 and 7, and the trailing
  // comma leaves an empty text that ends the loop.
  while (!text.empty() && ids.size() < kMaxEnvironmentIds) {
    const std::size_t comma = text.find(',');
    const std::string_view piece = text.substr(0, comma);
    const std::int64_t id = webservices::LeadingNumber(piece);
    // Values past int's range are passed over rather than truncated.
    if (id > 0 && id <= std::numeric_limits<int>::max()) ids.push_back(static_cast<int>(id));
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return ids;
}

void AddGameEntry(const Json::Value& entry, GameListBuilder& list) { list.Add(JsonEntry{entry}); }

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
