/*
 * Asks the data service for the patch of one game. It reads the installed version from the
 * launcher's version file (for game 10000 only), sends it in a JSON request body and parses the
 * reply into a PackageInfo. MakeGameUpdate builds the object behind the IGameUpdate interface.
 */
#include "games/game_update.h"

#include <json/value.h>

#include "foundation/safe_sprintf.h"
#include "games/game_registry.h"
#include "platform/win/atomic_file.h"
#include "platform/win/paths.h"
#include "webservices/body_values.h"
#include "webservices/client_request.h"
#include "games/game_info_parser.h"
#include "webservices/service_settings.h"
#include "webservices/service_urls.h"

namespace games {
namespace {

// The game whose installed version is read from its launcher's version file.
constexpr int kVersionedGameId = 10000;
constexpr wchar_t kVersionFileName[] = L"Launcher.pal";
// 1 << 20 caps the version file read at 1,048,576 bytes.
constexpr std::size_t kMaxVersionFileSize = 1 << 20;

using ResponseResult = webservices::ClientRequest::ResponseResult;

}  // namespace

// Empty for any other game, an unknown game, an empty install folder, a path that cannot be
// converted, or any read status but kOk. The folder is copied under the lock and the file is read
// outside it.
std::string GameUpdate::ReadLocalVersion() {
  if (gameId_ != kVersionedGameId) return std::string();
  std::wstring installFolder;
  {
    GameRegistry& registry = GameRegistry::Instance();
    auto lock = registry.Lock();
    const GameInfo* game = registry.FindGame(gameId_);
    if (game == nullptr) return std::string();
    installFolder = game->installpath;
  }
  if (installFolder.empty()) return std::string();
  const auto host = win::ToHostPath(installFolder + kVersionFileName);
  if (!host) return std::string();
  win::FileReadResult file = win::ReadWholeFile(*host, kMaxVersionFileSize);
  return file.status == win::FileReadStatus::kOk ? std::move(file.bytes) : std::string();
}

bool GameUpdate::Check(PackageInfo& out) {
  const std::string version = ReadLocalVersion();
  // The version comes from a local file: it goes out as one JSON string, never raw.
  const std::string body = foundation::SafeSprintf(
      "JsonData={\"code\":\"10007\", \"GameId\":%d, \"Version\":%s}", gameId_,
      webservices::QuotedBodyValue(version, webservices::TextEncoding::Ansi));
  // Reset first so a failed request leaves a default record rather than the caller's earlier data.
  out = PackageInfo();
  const int result = webservices::ClientRequest::RequestWithResultCode(
      webservices::ServiceUrl(webservices::kDataServiceUrl), body,
      [&out](const Json::Value& reply) {
        ParsePatchReply(reply, out);
        return ResponseResult::Success;
      },
      &webservices::ClientRequest::DefaultError, &webservices::ClientRequest::DefaultFailure);
  return result == static_cast<int>(ResponseResult::Success);
}

void GameUpdate::ParsePatchReply(const Json::Value& result, PackageInfo& out) {
  games::FillPatchInfo(result, out);
}

std::shared_ptr<IGameUpdate> MakeGameUpdate(int gameId) {
  return std::make_shared<GameUpdate>(gameId);
}

}  // namespace games
