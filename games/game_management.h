// The user's working state: the recent-games list, the download tasks (one download at a
// time, the others queued) and the user's game-id lists. Every change is announced to the
// observers as the current GameEvent and persisted in userdata.dat.
//
// Lock order: the management lock before the download centre's and the registry's locks
// (all recursive). Observers run with the management lock held and may call back in; what
// they must do without any lock (releasing a transfer, deleting files) they hand to Defer.
// No network request runs under the lock. Lists handed out are copies taken under the lock.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "games/game_event.h"
#include "games/game_registry.h"
#include "games/observer.h"
#include "games/report_queue.h"
#include "games/userdata_database.h"

namespace games {

namespace LocalGameDatabase {
class LocalGameDatabaseImpl;
}

// AddDownload and StartTask results.
inline constexpr int kAddDownloadStarted = 0;       // started or queued
inline constexpr int kAddDownloadNoFolder = 1;      // cache or status folder cannot be made
inline constexpr int kAddDownloadNoTorrent = 2;     // the torrent cannot be had
inline constexpr int kAddDownloadNoSpace = 3;       // the drive has less free MiB than needed
inline constexpr int kAddDownloadTaskExists = 5;    // a task with the key exists
inline constexpr int kAddDownloadNotStarted = 6;    // no task, or the downloader did not start

using TaskMap = std::map<std::string, std::shared_ptr<DownloadTaskInfo>>;

class GameManagement : public ISubject {
 public:
  static constexpr int kMaxRunningTasks = 1;
  static constexpr int kRecentLimit = 16;

  explicit GameManagement(GameRegistry& registry);
  GameRegistry& Registry() const { return registry_; }
  // Writes the recent list and the tasks once more.
  ~GameManagement() override;

  // Attaches the local game database to the registry (when it has none) and loads the
  // games; opens userdata.dat and loads the recent list and the tasks. No events.
  void Load(const std::wstring& userDataFolder);
  // Where Load moved a database file that failed its check; empty when it did not.
  std::wstring SetAsideGameDatabase() const;
  std::wstring SetAsideUserdata() const;
  // True when Load found no userdata.dat (a first start, or the file was deleted).
  bool UserdataWasMissing() const;

  // The management lock, for callers that run several operations as one.
  std::unique_lock<std::recursive_mutex> Lock() const;

  void SetRecentGameCallback(std::function<void(int)> callback);

  // Recent list; ids the registry does not know as games are ignored.
  void AddRecentGame(int id);
  void AddRecentGameLocked(int id);
  void AppendRecentGame(int id);
  // The caller holds the management lock.
  void RemoveRecentGame(int id);
  // The user's games from the platform, then their tile pictures and the recent list.
  void LoadUserGames(const std::string& userId, const std::string& password);

  // Tasks.
  std::shared_ptr<DownloadTaskInfo> FindTask(const std::string& key) const;
  // Called with the lock held (an observer's Update): work that runs once the operation
  // that raised the event has released the lock, on its thread.
  void Defer(std::function<void()> work);
  // The queue the download-log reports go through; without one they are sent at once.
  void SetReportQueue(std::shared_ptr<ReportQueue> reports);
  int AddDownload(const std::wstring& downloadFolder, const ProductInfo& record);
  int StartTask(bool force, const std::shared_ptr<DownloadTaskInfo>& task);
  // True when the task was started or queued; false when no torrent could be had or the
  // start failed (the task is left as it was). A missing torrent is fetched without the lock
  // (unless the caller holds it).
  bool RestartTask(const std::shared_ptr<DownloadTaskInfo>& task, bool force = false);
  void AddTask(bool loading, const std::shared_ptr<DownloadTaskInfo>& task);
  void DeleteTask(const std::shared_ptr<DownloadTaskInfo>& task);
  void FinishTask(const std::shared_ptr<DownloadTaskInfo>& task);
  // A running task whose transfer reported an error: its downloader is paused (data kept)
  // and the task no longer counts as running, so the next queued task can start.
  void FailTask(const std::shared_ptr<DownloadTaskInfo>& task);
  void RemoveTask(const std::shared_ptr<DownloadTaskInfo>& task);
  // The caller holds no lock: torrents are fetched without it.
  void StartNextQueuedTask(bool force);
  void StartNextQueuedTaskLocked(bool force);
  void ResumeQueuedTasks();
  // A paused task asked for by the person: queued, then started as any queued task (the
  // torrent fetched without the lock). False when it was not paused or no torrent could be
  // had (it stays paused).
  bool ResumePausedTask(const std::shared_ptr<DownloadTaskInfo>& task);

  GameEvent GetEvent() const;
  void SetEvent(const GameEvent& event);
  void Notify() override;

  // Copies taken under the lock.
  std::vector<int> RecentGames() const;
  TaskMap Tasks() const;
  std::vector<int> UserGameIds() const;
  std::vector<int> ShopGameIds() const;
  void SetShopGameIds(std::vector<int> ids);
  // Refilled with every registry game whose status is exactly 1, in id order.
  std::vector<int> GetInstalledGameIds();
  std::map<int, std::wstring> MaskImages() const;

  // Caches the tile pictures of every game the lists name; gives the games their mask image.
  void PrepareTileImages();

  // The ISP text of the process's IP location (replaceable for tests).
  void SetIspSource(std::function<std::string()> source);

 private:
  void AddRegionalWebSeed(const std::shared_ptr<DownloadTaskInfo>& task);
  // The ISP text, asked for once without the lock; later calls use the answer.
  void PrepareIsp();
  // The task's torrent file, fetched again (without the lock) when it is not readable.
  bool EnsureTorrent(const std::shared_ptr<DownloadTaskInfo>& task);
  void RunDeferred();
  void SetTaskInfoLog(const std::shared_ptr<DownloadTaskInfo>& task);
  void SetProductStatus(const DownloadTaskInfo& task, int status, bool refresh);
  // Front insertion of a known game that is not in the list yet, with its events.
  void PutGameAtFront(int id);
  void RaiseEvent(int gameId, int kind, std::shared_ptr<DownloadTaskInfo> task);
  void SaveRecent();
  void SaveTasks();
  int CountRunningTasks() const;
  void CacheGamePictures(int id);

  GameEvent event_;
  std::vector<int> recentGames_;
  std::vector<int> userGameIds_;
  std::vector<int> installedGameIds_;
  std::vector<int> shopGameIds_;
  TaskMap tasks_;
  GameRegistry& registry_;
  LocalGameDatabase::LocalGameDatabaseImpl* gameDatabase_ = nullptr;  // owned by the registry
  std::unique_ptr<UserdataDatabase::UserdataDatabaseImpl> userdata_;
  bool userdataWasMissing_ = false;
  mutable std::recursive_mutex mutex_;
  std::function<void(int)> recentGameCallback_;
  std::map<int, std::wstring> maskImages_;
  std::function<std::string()> ispSource_;
  bool ispKnown_ = false;
  std::string isp_;
  std::vector<std::function<void()>> deferred_;
  std::shared_ptr<ReportQueue> reports_;
};

}  // namespace games
