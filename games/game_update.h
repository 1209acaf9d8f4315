// The update check made before a game starts (request 10007 to the data service).
#pragma once

#include <memory>
#include <string>

#include "games/product_info.h"

namespace Json {
class Value;
}

namespace games {

class IGameUpdate {
 public:
  virtual ~IGameUpdate() = default;
  // Resets out; on a successful reply fills it from the reply's result. A non-empty
  // out.version means a newer package exists. True when the request succeeded.
  virtual bool Check(PackageInfo& out) = 0;
  // The installed version text the request carries.
  virtual std::string ReadLocalVersion() = 0;
};

class GameUpdate : public IGameUpdate {
 public:
  explicit GameUpdate(int gameId) : gameId_(gameId) {}
  bool Check(PackageInfo& out) override;
  // Game 10000 only: the whole of installpath + "Launcher.pal"; "" otherwise or when the
  // file cannot be read.
  std::string ReadLocalVersion() override;

  // Fills out from the reply's result object.
  static void ParsePatchReply(const Json::Value& result, PackageInfo& out);

 private:
  int gameId_;
};

std::shared_ptr<IGameUpdate> MakeGameUpdate(int gameId);

}  // namespace games
