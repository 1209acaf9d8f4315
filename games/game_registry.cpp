/*
 * Lookups and refreshes over the four id-keyed record maps, each guarded by the recursive record
 * lock. Lookups that may fetch (FindPatch, FindInMap) take the lock only to find the record, then
 * cache its icon through CacheRecordPicture. That call copies the picture under the lock,
 * downloads outside it and stores the path back afterwards. Refreshes ask the web service into a
 * local record first and lock only to merge it in, keeping the local-only fields of an existing
 * record. The destructor writes every record through the attached writer.
 */
#include "games/game_registry.h"

#include <glog/logging.h>

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "webservices/client_request.h"

namespace games {

// The lock is held for the whole SaveAll, so lock-respecting threads cannot change a record while
// it is written.
GameRegistry::~GameRegistry() {
  auto lock = Lock();
  if (database_ != nullptr) database_->SaveAll();
}

// A function-local static: built on the first call and destroyed at process exit, which runs the
// SaveAll above.
GameRegistry& GameRegistry::Instance() {
  static GameRegistry registry;
  return registry;
}

std::unique_lock<std::recursive_mutex> GameRegistry::Lock() const {
  return LockRecords();
}

// Only the pointer is kept: the writer must outlive the registry, or be replaced, because the
// destructor calls it.
void GameRegistry::AttachDatabase(GameRecordWriter* database) {
  auto lock = Lock();
  database_ = database;
}

// database_ is taken from the pointer before the move, so it points at the object ownedDatabase_
// then holds; a later AttachDatabase replaces database_ but leaves ownedDatabase_ alive.
void GameRegistry::AdoptDatabase(std::unique_ptr<GameRecordWriter> database) {
  auto lock = Lock();
  database_ = database.get();
  ownedDatabase_ = std::move(database);
}

GameRecordWriter* GameRegistry::Database() const {
  auto lock = Lock();
  return database_;
}

GameInfo* GameRegistry::FindGame(int id) {
  // Checked before locking: FindGame(9999) returns null without touching the map.
  if (id < kFirstGameId) return nullptr;
  auto lock = Lock();
  const auto found = games_.find(id);
  return found != games_.end() ? &found->second : nullptr;
}

ProductInfo* GameRegistry::Find(int id, int type) {
  // Find takes no lock itself; FindPatch may make a web request and both package branches may
  // download an icon.
  switch (type) {
    case kProductGame: return FindGame(id);
    case kProductPatch: return FindPatch(id);
    case kProductEnvironment: return FindInMap(id, environments_);
    case kProductTools: return FindInMap(id, tools_);
    default: return nullptr;
  }
}

// One lock spans the lookup; the nested Lock in FindGame is allowed because the mutex is
// recursive.
ProductInfo* GameRegistry::FindKnown(int id, int type) {
  auto lock = Lock();
  std::map<int, PackageInfo>* map = nullptr;
  switch (type) {
    case kProductGame: return FindGame(id);
    case kProductPatch: map = &patches_; break;
    case kProductEnvironment: map = &environments_; break;
    case kProductTools: map = &tools_; break;
    default: return nullptr;
  }
  const auto found = map->find(id);
  return found != map->end() ? &found->second : nullptr;
}

PackageInfo* GameRegistry::FindPatch(int id) {
  PackageInfo* patch = nullptr;
  {
    auto lock = Lock();
    const auto found = patches_.find(id);
    if (found != patches_.end()) patch = &found->second;
  }
  // The lock is dropped before RefreshPackage because it makes a web request; the map is searched
  // again under a new lock since the refresh may have failed. The returned pointer stays valid
  // unlocked because std::map nodes do not move and records are never erased.
  if (patch == nullptr) {
    RefreshPackage(id);
    auto lock = Lock();
    const auto found = patches_.find(id);
    if (found == patches_.end()) return nullptr;
    patch = &found->second;
  }
  CacheRecordPicture<ProductInfo>(*patch, &ProductInfo::icon, false);
  return patch;
}

PackageInfo* GameRegistry::FindInMap(int id, std::map<int, PackageInfo>& map) {
  PackageInfo* record = nullptr;
  {
    auto lock = Lock();
    const auto found = map.find(id);
    if (found == map.end()) return nullptr;
    record = &found->second;
  }
  CacheRecordPicture<ProductInfo>(*record, &ProductInfo::icon, false);
  return record;
}

// Only a result of 1 counts as success; the merge then keeps the install folder, status, cached
// picture paths and mask image, and games_[id] creates the record when absent.
bool GameRegistry::RefreshGame(int id) {
  GameInfo fresh;
  if (webservices::ClientRequest::GetGameInfo(id, fresh) != 1) return false;
  auto lock = Lock();
  const auto found = games_.find(id);
  if (found != games_.end()) {
    const GameInfo& old = found->second;
    fresh.installpath = old.installpath;
    fresh.background.filePath = old.background.filePath;
    fresh.background.fileName = old.background.fileName;
    fresh.icon.filePath = old.icon.filePath;
    fresh.icon.fileName = old.icon.fileName;
    fresh.status = old.status;
    fresh.maskImage = old.maskImage;
  }
  games_[id] = std::move(fresh);
  return true;
}

bool GameRegistry::RefreshPackage(int id) {
  PackageInfo fresh;
  if (webservices::ClientRequest::GetPatchInfo(id, fresh) != 1) return false;
  auto lock = Lock();
  const auto found = patches_.find(id);
  if (found != patches_.end()) {
    fresh.icon.filePath = found->second.icon.filePath;
    fresh.icon.fileName = found->second.icon.fileName;
  }
  patches_[id] = std::move(fresh);
  return true;
}

// Any result other than 1 is returned before the map is touched.
int GameRegistry::RefreshGameList() {
  std::map<int, GameInfo> fresh;
  const int result = webservices::ClientRequest::GetGameList(fresh);
  if (result != 1) return result;
  auto lock = Lock();
  // A new game takes the fresh record's node as it is; a known one is overwritten in place.
  for (auto it = fresh.begin(); it != fresh.end();) {
    const auto known = games_.find(it->first);
    if (known != games_.end()) {
      known->second = std::move(it->second);
      ++it;
    } else {
      // it is advanced before extract invalidates it; extract moves the node itself, so the record
      // is not copied.
      games_.insert(games_.end(), fresh.extract(it++));
    }
  }
  return result;
}

// A game is asked for only when it names an id that is neither in the map nor named by a game
// already chosen. Example: A needs {1,2} and is chosen; B needs {2} and is skipped; C needs {2,3}
// and is chosen because 3 is new.
int GameRegistry::RefreshEnvironments(const std::function<bool()>& stopping) {
  std::vector<std::pair<int, std::vector<int>>> asked;  // game id, the ids it names
  {
    auto lock = Lock();
    std::set<int> covered;
    for (const auto& [id, game] : games_) {
      if (asked.size() >= kMaxEnvironmentRequests) break;
      const bool wanted = std::any_of(game.runEnvironments.begin(), game.runEnvironments.end(), [&](int need) {
        return environments_.count(need) == 0 && covered.count(need) == 0;
      });
      if (!wanted) continue;
      covered.insert(game.runEnvironments.begin(), game.runEnvironments.end());
      asked.emplace_back(id, game.runEnvironments);
    }
  }
  std::vector<PackageInfo*> added;
  for (const auto& [gameId, named] : asked) {
    // Requests run unlocked; a failed one is logged and the loop goes on to the next game.
    if (stopping && stopping()) break;
    std::vector<PackageInfo> fresh;
    if (webservices::ClientRequest::GetGameEnvironments(gameId, fresh) != 1) {
      LOG(WARNING) << "the prerequisites of game " << gameId << " could not be fetched";
      continue;
    }
    auto lock = Lock();
    for (PackageInfo& environment : fresh) {
      const int id = environment.id;
      // Ids the game did not name, or already present, are skipped, so a later reply never
      // overwrites an earlier one. The stored pointers stay valid after unlocking because records
      // are never erased.
      if (std::find(named.begin(), named.end(), id) == named.end() || environments_.count(id) != 0) continue;
      PackageInfo& record = environments_[id];
      record = std::move(environment);
      added.push_back(&record);
    }
  }
  // Their icons are cached here, so that a lookup on the window thread finds them on disk.
  for (PackageInfo* record : added) CacheRecordPicture<ProductInfo>(*record, &ProductInfo::icon, false);
  return static_cast<int>(added.size());
}

// Called under the lock; when a refresh changed the url during the download, the fetched file
// belongs to the old url and is discarded.
void GameRegistry::StorePicture(PictureInfo& target, const PictureInfo& cached) {
  if (target.url != cached.url) return;
  target.filePath = cached.filePath;
  target.fileName = cached.fileName;
}

}  // namespace games
