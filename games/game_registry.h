// The process-wide catalogue of product records: games, patches, environments and tools,
// looked up by id. Records are never erased while the process runs, so a pointer to one
// stays valid; a refresh overwrites a record in place. Every read and write of a record's
// fields, on any thread, holds the registry lock (Lock(), the process's record lock).
//
// No web request (record refresh, picture download) is made while the lock is held: a
// refresh asks into a fresh record first and takes the lock only to apply it.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include "games/product_info.h"

namespace games {

// What the registry writes its records through when the process ends (the local game
// database, once attached).
class GameRecordWriter {
 public:
  virtual ~GameRecordWriter() = default;
  virtual void SaveAll() = 0;
};

class GameRegistry {
 public:
  GameRegistry() = default;
  // Writes every record through the attached writer, if any.
  ~GameRegistry();
  GameRegistry(const GameRegistry&) = delete;
  GameRegistry& operator=(const GameRegistry&) = delete;

  // The process's registry, built on first use.
  static GameRegistry& Instance();

  // The recursive record lock (LockRecords(): one for every registry of the process).
  std::unique_lock<std::recursive_mutex> Lock() const;

  // Null for an id below 10000 or not in the games map.
  GameInfo* FindGame(int id);
  // type 0 FindGame, 1 FindPatch, 2 environments, 3 tools; null for other types.
  ProductInfo* Find(int id, int type);
  // The record as the registry holds it now, of any type 0-3: no request, no picture fetched.
  ProductInfo* FindKnown(int id, int type);
  // The patch record; when absent, RefreshPackage and a second lookup. A found record's
  // icon is cached. Null when still absent.
  PackageInfo* FindPatch(int id);
  // A record of the environment or tools map, its icon cached; null when absent.
  PackageInfo* FindInMap(int id, std::map<int, PackageInfo>& map);

  // The one-game request into a fresh record; on success it takes over an existing
  // record's install folder, status, cached background and icon paths and mask image, and
  // is copied into the map's record (created when absent). False (nothing changed) on
  // failure.
  bool RefreshGame(int id);
  // The patch request into a fresh record; on success it takes over an existing record's
  // cached icon path and is copied into the patch map's record. False on failure.
  bool RefreshPackage(int id);

  // The records of the prerequisites that the games name and the environment map lacks:
  // the prerequisite request of each such game (at most kMaxEnvironmentRequests, one per
  // missing prerequisite at most), made outside the lock; a reply fills only the ids its
  // game names; the added records' icons are cached. Returns how many records were added.
  // `stopping`, when given, is asked before each request: true ends the refresh there.
  int RefreshEnvironments(const std::function<bool()>& stopping = {});
  static constexpr std::size_t kMaxEnvironmentRequests = 64;

  // The whole catalogue list: on success every listed game is copied into the games map
  // (existing records overwritten in place, games missing from the list kept). Returns the
  // request's result; a rejected or missing reply changes nothing.
  int RefreshGameList();

  // Caches a picture of a record (one of its PictureInfo members) outside the lock and
  // stores the local path in the record, unless its url changed meanwhile.
  template <class Record>
  void CacheRecordPicture(Record& record, PictureInfo Record::*picture, bool refresh);

  // The maps; use them with the lock held.
  std::map<int, GameInfo>& games() { return games_; }
  std::map<int, PackageInfo>& patches() { return patches_; }
  std::map<int, PackageInfo>& environments() { return environments_; }
  std::map<int, PackageInfo>& tools() { return tools_; }

  // Attached by the game management's load; null until then.
  void AttachDatabase(GameRecordWriter* database);
  // Attaches a writer that the registry keeps until it is destroyed.
  void AdoptDatabase(std::unique_ptr<GameRecordWriter> database);
  GameRecordWriter* Database() const;

 private:
  void StorePicture(PictureInfo& target, const PictureInfo& cached);

  std::map<int, GameInfo> games_;
  std::map<int, PackageInfo> patches_;
  std::map<int, PackageInfo> environments_;
  std::map<int, PackageInfo> tools_;
  GameRecordWriter* database_ = nullptr;
  std::unique_ptr<GameRecordWriter> ownedDatabase_;
};

template <class Record>
void GameRegistry::CacheRecordPicture(Record& record, PictureInfo Record::*picture,
                                      bool refresh) {
  PictureInfo copy;
  {
    auto lock = Lock();
    copy = record.*picture;
  }
  record.CachePicture(copy, refresh);  // touches only the copy
  auto lock = Lock();
  StorePicture(record.*picture, copy);
}

}  // namespace games
