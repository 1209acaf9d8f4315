/*
 * Keeps the recent-games list and the download tasks, saves both to the userdata database, and
 * tells observers of each change through one pending event. Most methods take a recursive mutex,
 * and the registry's own lock wherever records are read or changed. Load attaches or reuses the
 * local game database, then reads back the recent list and the tasks. AddDownload checks folders,
 * torrent and free space, then under the lock either starts or queues the task through StartTask
 * and files it with AddTask. Queued tasks are started later through RestartTask by
 * StartNextQueuedTask, ResumeQueuedTasks or ResumePausedTask, and work that must run without the
 * lock goes through Defer and RunDeferred.
 */
#include "games/game_management.h"

#include <glog/logging.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <system_error>
#include <set>

#include "foundation/file_helpers.h"
#include "foundation/program_paths.h"
#include "foundation/text_conversions.h"
#include "games/bit_torrent_downloader.h"
#include "games/downloader_registry.h"
#include "games/install_started_mark.h"
#include "games/local_game_database.h"
#include "games/status_folder.h"
#include "games/task_keys.h"
#include "games/torrent_cache.h"
#include "webservices/ip_location.h"
#include "webservices/service_urls.h"
#include "webservices/statistics_requests.h"
#include "webservices/user_centre_requests.h"

namespace games {
namespace {

// The key that ServiceUrl looks up for the web seed's address; AddRegionalWebSeed adds nothing
// when it yields an empty URL.
constexpr char kRegionalWebSeedUrl[] = "RegionalWebSeedUrl";
// ISPs whose users get the regional HTTP web seed.
constexpr const char* kWebSeedIsps[] = {"鹏博士", "电信通"};
// Index i becomes the file "<colour>.png" in maskImages_. A game's maskColorID counts from 1, so
// ID 1 gets "blue.png" and ID 7 gets "brown.png", while ID 8 or more, or below 1, gets no image.
constexpr const wchar_t* kMaskColours[] = {L"blue",  L"red",    L"pink", L"black",
                                           L"green", L"purple", L"brown"};

// The default ISP source. It yields an empty text when the location lookup returns nothing, which
// PrepareIsp treats as not yet known.
std::string CurrentIsp() {
  const auto location = webservices::GetIPInfomation();
  return location ? location->isp : std::string();
}

// Copies the log field by field; peerBytes is the one field cast, to 32 bits unsigned.
webservices::DownloadLogFields LogFieldsOf(const DownloadInfoLog& log) {
  webservices::DownloadLogFields fields;
  fields.limitSpeed = log.limitSpeed;
  fields.maxSpeed = log.maxSpeed;
  fields.lowSpeedTime = log.lowSpeedTime;
  fields.downloadSeconds = log.downloadSeconds;
  fields.percent = log.percent;
  fields.uploadedBytes = log.uploadedBytes;
  fields.peerBytes = static_cast<std::uint32_t>(log.peerBytes);
  fields.downloadedBytes = log.downloadedBytes;
  return fields;
}

// A folder that did not exist before is deleted again when the object goes, unless kept.
class NewFolder {
 public:
  // path_ is kept only when the Windows path maps to a host path and nothing exists there yet, so
  // a folder that was already there is never deleted.
  explicit NewFolder(const std::wstring& windowsPath) : path_(HostPathOf(windowsPath)) {
    std::error_code error;
    if (path_ && std::filesystem::exists(*path_, error)) path_.reset();
  }
  // Removes the whole tree, ignoring errors.
  ~NewFolder() {
    if (!path_) return;
    std::error_code error;
    std::filesystem::remove_all(*path_, error);
  }
  NewFolder(const NewFolder&) = delete;
  NewFolder& operator=(const NewFolder&) = delete;
  // After Keep the destructor deletes nothing.
  void Keep() { path_.reset(); }

 private:
  std::optional<std::filesystem::path> path_;
};

bool Contains(const std::vector<int>& ids, int id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

}  // namespace

// The ISP source starts as CurrentIsp; SetIspSource replaces it and forgets any ISP already found.
GameManagement::GameManagement(GameRegistry& registry)
    : registry_(registry), ispSource_(CurrentIsp) {}

// Saves the recent list and the tasks one last time, but only when Load opened userdata.
GameManagement::~GameManagement() {
  auto lock = Lock();
  if (userdata_) {
    userdata_->SaveRecent(recentGames_);
    userdata_->SaveTasks(tasks_);
  }
}

// The mutex is recursive, so a method holding it can call another that locks again, as
// AddRecentGame does through AddRecentGameLocked and DeleteTask through RemoveRecentGame.
std::unique_lock<std::recursive_mutex> GameManagement::Lock() const {
  return std::unique_lock(mutex_);
}

void GameManagement::Load(const std::wstring& userDataFolder) {
  auto lock = Lock();
  {
    auto registryLock = registry_.Lock();
    // On the first load the database is made, attached and handed to the registry, which owns it;
    // gameDatabase_ only points into it. On a later load the dynamic_cast gives null for any other
    // database type, and then no games are loaded.
    if (registry_.Database() == nullptr) {
      auto database = LocalGameDatabase::Make(userDataFolder);
      database->AttachTo(registry_);
      gameDatabase_ = database.get();
      registry_.AdoptDatabase(std::move(database));
    } else {
      gameDatabase_ = dynamic_cast<LocalGameDatabase::LocalGameDatabaseImpl*>(registry_.Database());
    }
    if (gameDatabase_ != nullptr) gameDatabase_->LoadGames(registry_.games());
  }
  if (!userdata_) {
    // Checked before Make, so this records whether the file existed before this load opened it.
    userdataWasMissing_ =
        !foundation::FileExists(foundation::AppendPathSeparator(userDataFolder) + UserdataDatabase::kFileName);
    userdata_ = UserdataDatabase::Make(userDataFolder);
  }
  std::vector<int> recent;
  userdata_->LoadRecent(recent);
  // Ids are appended to whatever the list already holds, stopping at kRecentLimit.
  for (const int id : recent) {
    if (recentGames_.size() >= static_cast<std::size_t>(kRecentLimit)) break;
    recentGames_.push_back(id);
  }
  userdata_->LoadTasks(tasks_);
  // Only finished tasks are checked; a cut-short install is flagged on the task and logged, not
  // retried.
  for (auto& [key, task] : tasks_) {
    if (task->taskStatus != kTaskFinished || !InstallWasCutShort(key)) continue;
    task->installCutShort = true;
    LOG(WARNING) << "download " << key << ": the install of its package did not end (the client ended meanwhile)";
  }
}

std::wstring GameManagement::SetAsideGameDatabase() const {
  auto lock = Lock();
  return gameDatabase_ != nullptr ? gameDatabase_->SetAsidePath() : std::wstring();
}

bool GameManagement::UserdataWasMissing() const {
  auto lock = Lock();
  return userdataWasMissing_;
}

std::wstring GameManagement::SetAsideUserdata() const {
  auto lock = Lock();
  return userdata_ ? userdata_->SetAsidePath() : std::wstring();
}

void GameManagement::SetRecentGameCallback(std::function<void(int)> callback) {
  auto lock = Lock();
  recentGameCallback_ = std::move(callback);
}

void GameManagement::SetIspSource(std::function<std::string()> source) {
  auto lock = Lock();
  ispSource_ = std::move(source);
  ispKnown_ = false;
  isp_.clear();
}

// The source runs without the lock because the lookup may go to the network. ispKnown_ is checked
// again after relocking, so when two threads ask at once the first answer is kept.
void GameManagement::PrepareIsp() {
  std::function<std::string()> source;
  {
    auto lock = Lock();
    if (ispKnown_) return;
    source = ispSource_;
  }
  std::string isp = source ? source() : std::string();
  auto lock = Lock();
  // An empty answer (no network) is asked for again next time.
  if (ispKnown_ || isp.empty()) return;
  isp_ = std::move(isp);
  ispKnown_ = true;
}

void GameManagement::SetReportQueue(std::shared_ptr<ReportQueue> reports) {
  auto lock = Lock();
  reports_ = std::move(reports);
}

void GameManagement::Defer(std::function<void()> work) {
  auto lock = Lock();
  deferred_.push_back(std::move(work));
}

// Swapping takes the whole list out under the lock and runs it outside. Work deferred during the
// run lands in the fresh list and waits for the next call.
void GameManagement::RunDeferred() {
  std::vector<std::function<void()>> work;
  {
    auto lock = Lock();
    work.swap(deferred_);
  }
  for (auto& step : work) step();
}

// Takes no lock, so callers hold it. Only one event is pending: a second RaiseEvent before Notify
// overwrites the first.
void GameManagement::RaiseEvent(int gameId, int kind, std::shared_ptr<DownloadTaskInfo> task) {
  event_ = GameEvent{gameId, kind, std::move(task)};
}

// Observers read event_ during ISubject::Notify; it is then cleared, so GetEvent afterwards
// returns an empty event.
void GameManagement::Notify() {
  auto lock = Lock();
  ISubject::Notify();
  event_ = GameEvent{};
}

GameEvent GameManagement::GetEvent() const {
  auto lock = Lock();
  return event_;
}

void GameManagement::SetEvent(const GameEvent& event) {
  auto lock = Lock();
  event_ = event;
}

void GameManagement::SaveRecent() {
  if (userdata_) userdata_->SaveRecent(recentGames_);
}

void GameManagement::SaveTasks() {
  if (userdata_) userdata_->SaveTasks(tasks_);
}

// Recent list.

void GameManagement::AddRecentGame(int id) {
  auto lock = Lock();
  AddRecentGameLocked(id);
}

// Moves the id to the front, for example [5, 8, 2] with id 8 becomes [8, 5, 2]. An unknown id is
// ignored. When the list grows past kRecentLimit, RemoveRecentGame drops the last id and raises,
// saves and notifies its own removal before the front event goes out.
void GameManagement::AddRecentGameLocked(int id) {
  auto lock = Lock();
  if (registry_.FindGame(id) == nullptr) return;
  std::erase(recentGames_, id);
  recentGames_.insert(recentGames_.begin(), id);
  if (recentGames_.size() > static_cast<std::size_t>(kRecentLimit)) {
    RemoveRecentGame(recentGames_.back());
  }
  RaiseEvent(id, kEventRecentFront, nullptr);
  if (recentGameCallback_) recentGameCallback_(id);
  SaveRecent();
  Notify();
}

// Only adds at the back: an id already present keeps its place, and a full list takes nothing.
void GameManagement::AppendRecentGame(int id) {
  auto lock = Lock();
  if (registry_.FindGame(id) == nullptr || Contains(recentGames_, id) ||
      recentGames_.size() >= static_cast<std::size_t>(kRecentLimit)) {
    return;
  }
  recentGames_.push_back(id);
  RaiseEvent(id, kEventRecentAppended, nullptr);
  SaveRecent();
  Notify();
}

void GameManagement::RemoveRecentGame(int id) {
  auto lock = Lock();
  const auto found = std::find(recentGames_.begin(), recentGames_.end(), id);
  if (found == recentGames_.end()) return;
  recentGames_.erase(found);
  RaiseEvent(id, kEventRecentRemoved, nullptr);
  SaveRecent();
  Notify();
}

// Unlike AddRecentGame, an id already in the list stays where it is and no event is raised.
void GameManagement::PutGameAtFront(int id) {
  if (registry_.FindGame(id) == nullptr || Contains(recentGames_, id)) return;
  recentGames_.insert(recentGames_.begin(), id);
  if (recentGames_.size() > static_cast<std::size_t>(kRecentLimit)) {
    RemoveRecentGame(recentGames_.back());
  }
  RaiseEvent(id, kEventRecentFront, nullptr);
  if (recentGameCallback_) recentGameCallback_(id);
  SaveRecent();
  Notify();
}

// The web request runs without the lock. Tile pictures are cached before the ids are appended, and
// ids are appended in reply order until the list is full.
void GameManagement::LoadUserGames(const std::string& userId, const std::string& password) {
  std::vector<int> ids;
  webservices::GetMyGames(userId, password, ids);
  {
    auto lock = Lock();
    userGameIds_ = ids;
  }
  PrepareTileImages();
  for (const int id : ids) AppendRecentGame(id);
}

// Tasks.

std::shared_ptr<DownloadTaskInfo> GameManagement::FindTask(const std::string& key) const {
  auto lock = Lock();
  const auto found = tasks_.find(key);
  return found == tasks_.end() ? nullptr : found->second;
}

// Does not lock; its caller StartTask holds the lock.
int GameManagement::CountRunningTasks() const {
  // A failed or paused transfer keeps its place in the list but not the download slot: the
  // queue goes on behind it.
  return static_cast<int>(std::count_if(tasks_.begin(), tasks_.end(), [](const auto& entry) {
    const DownloadTaskInfo& task = *entry.second;
    const bool paused = task.downloader != nullptr && task.downloader->IsPaused();
    return task.taskStatus == kTaskRunning && !task.failed && !paused;
  }));
}

// Returns one of the kAddDownload codes. Folders, torrent and space are checked before the lock is
// taken; NewFolder deletes the new status folder on every early return unless Keep was called.
int GameManagement::AddDownload(const std::wstring& downloadFolder, const ProductInfo& record) {
  if (!foundation::CreateDirectories(CacheFolder())) return kAddDownloadNoFolder;
  const std::string key = TaskKeyOf(record);
  if (key.empty()) return kAddDownloadNotStarted;
  // A start that fails takes away the status folder it made: a folder left behind would
  // come back as a task when userdata.dat is made again.
  const std::wstring statusFolder = StatusFolderOf(key);
  NewFolder made(statusFolder);
  if (!foundation::CreateDirectories(statusFolder)) return kAddDownloadNoFolder;

  const std::wstring torrent = FetchTorrent(record.torrentUrl);
  if (torrent.empty()) return kAddDownloadNoTorrent;

  // Space is compared in whole MiB. With 1536 MiB free and a 1536.9 MiB pack, both shift to 1536
  // and the check passes. An unreadable size counts as 0 and always passes, and a failed
  // free-space query leaves 0, so only packs under 1 MiB pass.
  std::uint64_t freeBytes = 0;
  foundation::GetDriveFreeBytes(downloadFolder, freeBytes);
  const std::uint64_t sizeBytes = TorrentTotalSize(torrent).value_or(0);
  const std::uint64_t sizeMiB = sizeBytes >> 20;
  if ((freeBytes >> 20) < sizeMiB) return kAddDownloadNoSpace;
  // Runs before the lock because it may query the network; AddRegionalWebSeed only reads the
  // result.
  PrepareIsp();

  // The key check, the start and the insertion are one step: a second call for the same
  // product waits here and then finds the task.
  auto lock = Lock();
  if (tasks_.count(key) != 0) {
    made.Keep();  // the task's own
    return kAddDownloadTaskExists;
  }
  auto task = std::make_shared<DownloadTaskInfo>();
  task->taskID = key;
  task->productID = record.id;
  task->productType = record.productType;
  task->torrentFilePath = torrent;
  task->downloadFolder = downloadFolder;
  task->startTime = std::chrono::time_point_cast<TaskTime::duration>(std::chrono::system_clock::now());
  task->setupExePath = record.setupFile;
  task->productName = record.gameName;
  task->packSizeMB = static_cast<int>(sizeMiB);
  task->packBytes = sizeBytes;
  task->taskStatus = kTaskRunning;
  // StartTask also returns kAddDownloadStarted when the slots are full and it only queues the
  // task, so a queued task keeps its folder too.
  const int result = StartTask(false, task);
  if (result != kAddDownloadStarted) return result;
  made.Keep();
  // Once the game is at the front here, AddTask's PutGameAtFront finds the id already listed and
  // does nothing.
  if (record.productType == kProductGame) AddRecentGame(record.id);
  AddTask(false, task);
  return kAddDownloadStarted;
}

// Unless forced, a task finds kMaxRunningTasks active transfers and is queued with no downloader.
// Otherwise a BitTorrent downloader is made and started. A failing step returns early and leaves
// the task's status as it was, while both paths that succeed mark the product as downloading.
int GameManagement::StartTask(bool force, const std::shared_ptr<DownloadTaskInfo>& task) {
  if (!task) return kAddDownloadNotStarted;
  auto lock = Lock();
  if (!force && CountRunningTasks() >= kMaxRunningTasks) {
    task->taskStatus = kTaskQueued;
    task->downloader = nullptr;
  } else {
    const std::wstring statusFolder = StatusFolderOf(task->taskID);
    if (!foundation::CreateDirectories(statusFolder)) return kAddDownloadNoFolder;
    auto* downloader = static_cast<BitTorrentDownLoader*>(
        DownloaderRegistry::Instance().Create(kBitTorrentDownLoader));
    if (downloader == nullptr) return kAddDownloadNotStarted;
    downloader->SetSource(task->torrentFilePath);
    downloader->SetForcedStart(force ? 1 : 0);
    if (!downloader->Start(task->downloadFolder, statusFolder)) return kAddDownloadNotStarted;
    task->taskStatus = kTaskRunning;
    task->failed = false;
    task->downloader = downloader;
    AddRegionalWebSeed(task);
    SetTaskInfoLog(task);
  }
  SetProductStatus(*task, kStatusDownloading, false);
  return kAddDownloadStarted;
}

// Reads isp_ under the lock StartTask holds; the seed is added only for the listed ISPs.
void GameManagement::AddRegionalWebSeed(const std::shared_ptr<DownloadTaskInfo>& task) {
  if (task->downloader == nullptr || task->downloader->Kind() != kBitTorrentDownLoader) return;
  // Asked for by PrepareIsp before the lock was taken.
  if (!ispKnown_ || !webservices::ContainsAnyOf(kWebSeedIsps, isp_)) return;
  const std::string url = webservices::ServiceUrl(kRegionalWebSeedUrl);
  if (url.empty()) return;
  static_cast<BitTorrentDownLoader*>(task->downloader)
      ->AddHttpDownload(foundation::Utf8ToWide(url));
}

void GameManagement::SetTaskInfoLog(const std::shared_ptr<DownloadTaskInfo>& task) {
  if (task->downloader == nullptr) return;
  const std::string productId = std::to_string(task->productID);
  // The callback captures the product id and the report queue as they are now, so a later
  // SetReportQueue does not reach transfers already started. It returns 1 when the report is
  // posted, otherwise the direct report's result.
  task->downloader->SetInfoLogCallback([productId, reports = reports_](const DownloadInfoLog& log) {
    // A release runs on any thread (the main thread at exit): the request goes to the
    // report queue when there is one.
    const webservices::DownloadLogFields fields = LogFieldsOf(log);
    if (reports) {
      reports->Post([productId, fields] { webservices::ReportDownloadLog(productId, fields); });
      return 1;
    }
    return webservices::ReportDownloadLog(productId, fields);
  });
}

// A missing record is ignored; refresh also re-reads the install state.
void GameManagement::SetProductStatus(const DownloadTaskInfo& task, int status, bool refresh) {
  auto registryLock = registry_.Lock();
  ProductInfo* record = registry_.Find(task.productID, task.productType);
  if (record == nullptr) return;
  record->status = status;
  if (refresh) record->RefreshInstallState();
}

// Task fields are copied under the lock, and the torrent is checked and refetched without it. A
// torrent whose size can be read is kept as it is; otherwise the record's torrent URL is fetched
// again.
bool GameManagement::EnsureTorrent(const std::shared_ptr<DownloadTaskInfo>& task) {
  std::wstring path;
  int productId = 0;
  int productType = 0;
  {
    auto lock = Lock();
    path = task->torrentFilePath;
    productId = task->productID;
    productType = task->productType;
  }
  if (TorrentTotalSize(path)) return true;
  std::string url;
  {
    auto registryLock = registry_.Lock();
    if (const ProductInfo* record = registry_.Find(productId, productType)) url = record->torrentUrl;
  }
  const std::wstring torrent = url.empty() ? std::wstring() : FetchTorrent(url);
  if (torrent.empty()) {
    LOG(WARNING) << "download " << task->taskID << " not taken up: the torrent could not be fetched from \""
                 << url << "\"";
    return false;
  }
  auto lock = Lock();
  task->torrentFilePath = torrent;
  return true;
}

// Torrent and ISP are prepared without the lock. The task is then started only if the map still
// holds this same object under its key, so a task deleted meanwhile is not started.
bool GameManagement::RestartTask(const std::shared_ptr<DownloadTaskInfo>& task, bool force) {
  if (!task || !foundation::CreateDirectories(CacheFolder())) return false;
  PrepareIsp();
  if (!EnsureTorrent(task)) return false;
  auto lock = Lock();
  // Deleted meanwhile: nothing to start.
  const auto found = tasks_.find(task->taskID);
  if (found == tasks_.end() || found->second != task) return false;
  return StartTask(force, task) == kAddDownloadStarted;
}

void GameManagement::AddTask(bool loading, const std::shared_ptr<DownloadTaskInfo>& task) {
  if (!task) return;
  auto lock = Lock();
  // try_emplace keeps a task already filed under this key; the event and Notify still follow.
  tasks_.try_emplace(task->taskID, task);
  const bool waiting = task->taskStatus == kTaskQueued || task->taskStatus == kTaskPaused;
  RaiseEvent(task->productID, waiting ? kEventTaskQueued : kEventTaskAdded, task);
  // When loading, the tasks are not saved back.
  if (!loading) SaveTasks();
  Notify();
  if (task->productType == kProductGame) PutGameAtFront(task->productID);
}

// Also drops the game from the recent list. Once the lock is released, the deferred work runs and
// the next queued task is tried for the slot that was freed.
void GameManagement::DeleteTask(const std::shared_ptr<DownloadTaskInfo>& task) {
  if (!task) return;
  {
    auto lock = Lock();
    if (tasks_.erase(task->taskID) == 0) return;
    SetProductStatus(*task, kStatusNotInstalled, true);
    RaiseEvent(task->productID, kEventTaskDeleted, task);
    SaveTasks();
    Notify();
    RemoveRecentGame(task->productID);
  }
  // The transfer's release and its download-log report run without the lock.
  RunDeferred();
  StartNextQueuedTask(false);
}

// Changes only the status and the event; the downloader is left as it is.
void GameManagement::FinishTask(const std::shared_ptr<DownloadTaskInfo>& task) {
  if (!task) return;
  auto lock = Lock();
  task->taskStatus = kTaskFinished;
  RaiseEvent(0, kEventTaskFinished, task);
  SaveTasks();
  Notify();
}

// Acts once, on a running task only. The paused transfer no longer counts in CountRunningTasks,
// but no queued task is started here.
void GameManagement::FailTask(const std::shared_ptr<DownloadTaskInfo>& task) {
  if (!task) return;
  auto lock = Lock();
  if (task->taskStatus != kTaskRunning || task->failed) return;
  task->failed = true;
  if (task->downloader != nullptr) task->downloader->Pause();
}

// Unlike DeleteTask, the recent list is kept and no queued task is started.
void GameManagement::RemoveTask(const std::shared_ptr<DownloadTaskInfo>& task) {
  if (!task) return;
  {
    auto lock = Lock();
    if (tasks_.erase(task->taskID) == 0) return;
    SetProductStatus(*task, kStatusNotInstalled, true);
    RaiseEvent(0, kEventTaskRemoved, task);
    SaveTasks();
    Notify();
  }
  // The files are deleted without the lock.
  RunDeferred();
}

void GameManagement::StartNextQueuedTask(bool force) { StartNextQueuedTaskLocked(force); }

// Queued tasks are gathered under the lock and started outside it. The first that starts raises a
// restart event and ends the call; forcing passes through to StartTask.
void GameManagement::StartNextQueuedTaskLocked(bool force) {
  std::vector<std::shared_ptr<DownloadTaskInfo>> queued;
  {
    auto lock = Lock();
    for (const auto& [key, task] : tasks_) {
      if (task->taskStatus == kTaskQueued) queued.push_back(task);
    }
  }
  // A task whose torrent cannot be had or whose start fails stays queued; the next one in
  // key order gets its turn.
  for (const auto& task : queued) {
    if (!RestartTask(task, force)) continue;
    auto lock = Lock();
    RaiseEvent(0, kEventTaskRestarted, task);
    SaveTasks();
    Notify();
    if (task->productType == kProductGame) PutGameAtFront(task->productID);
    return;
  }
}

// Every queued task is tried, not just the first.
void GameManagement::ResumeQueuedTasks() {
  std::vector<std::shared_ptr<DownloadTaskInfo>> queued;
  {
    auto lock = Lock();
    for (const auto& [key, task] : tasks_) {
      if (task->taskStatus == kTaskQueued) queued.push_back(task);
    }
  }
  for (const auto& task : queued) {
    RestartTask(task);
    auto lock = Lock();
    RaiseEvent(0, kEventTaskRestarted, task);
    SaveTasks();
    Notify();
    if (task->productType == kProductGame) PutGameAtFront(task->productID);
  }
}

// The task is made queued before RestartTask, so with all slots busy StartTask leaves it queued.
// On failure it goes back to paused, but only if it is still queued with no downloader; on success
// it ends up running or queued, which is logged.
bool GameManagement::ResumePausedTask(const std::shared_ptr<DownloadTaskInfo>& task) {
  if (!task) return false;
  {
    auto lock = Lock();
    if (task->taskStatus != kTaskPaused) return false;
    task->taskStatus = kTaskQueued;
  }
  if (!RestartTask(task)) {
    auto lock = Lock();
    if (task->taskStatus == kTaskQueued && task->downloader == nullptr) task->taskStatus = kTaskPaused;
    LOG(WARNING) << "download " << task->taskID << " not resumed: it stays paused";
    return false;
  }
  auto lock = Lock();
  LOG(INFO) << "download " << task->taskID << " resumed: "
            << (task->taskStatus == kTaskRunning ? "running" : "queued");
  if (task->taskStatus == kTaskRunning) RaiseEvent(0, kEventTaskRestarted, task);
  SaveTasks();
  Notify();
  return true;
}

// Lists.

std::vector<int> GameManagement::RecentGames() const {
  auto lock = Lock();
  return recentGames_;
}

TaskMap GameManagement::Tasks() const {
  auto lock = Lock();
  return tasks_;
}

std::vector<int> GameManagement::UserGameIds() const {
  auto lock = Lock();
  return userGameIds_;
}

std::vector<int> GameManagement::ShopGameIds() const {
  auto lock = Lock();
  return shopGameIds_;
}

void GameManagement::SetShopGameIds(std::vector<int> ids) {
  auto lock = Lock();
  shopGameIds_ = std::move(ids);
}

// installedGameIds_ is rebuilt on each call from the registry's installed games, in registry
// order, and returned as a copy.
std::vector<int> GameManagement::GetInstalledGameIds() {
  auto lock = Lock();
  installedGameIds_.clear();
  auto registryLock = registry_.Lock();
  for (const auto& [id, game] : registry_.games()) {
    if (game.status == kStatusInstalled) installedGameIds_.push_back(id);
  }
  return installedGameIds_;
}

std::map<int, std::wstring> GameManagement::MaskImages() const {
  auto lock = Lock();
  return maskImages_;
}

// Takes neither lock; unknown ids are ignored. The icon, the cover and the shortcut icon are
// cached.
void GameManagement::CacheGamePictures(int id) {
  GameInfo* game = registry_.FindGame(id);
  if (game == nullptr) return;
  registry_.CacheRecordPicture<ProductInfo>(*game, &ProductInfo::icon, false);
  registry_.CacheRecordPicture<GameInfo>(*game, &GameInfo::cover, false);
  registry_.CacheRecordPicture<ProductInfo>(*game, &ProductInfo::shortcutIcon, false);
}

// The set merges recent, task, shop and user ids, so each game is cached once, outside the lock.
// The mask table is then rebuilt, and every game with a matching colour gets its maskImage.
void GameManagement::PrepareTileImages() {
  std::set<int> ids;
  {
    auto lock = Lock();
    ids.insert(recentGames_.begin(), recentGames_.end());
    for (const auto& [key, task] : tasks_) ids.insert(task->productID);
    ids.insert(shopGameIds_.begin(), shopGameIds_.end());
    ids.insert(userGameIds_.begin(), userGameIds_.end());
  }
  for (const int id : ids) CacheGamePictures(id);

  auto lock = Lock();
  maskImages_.clear();
  for (int index = 0; index < static_cast<int>(std::size(kMaskColours)); ++index) {
    maskImages_[index] = std::wstring(kMaskColours[index]) + L".png";
  }
  auto registryLock = registry_.Lock();
  for (auto& [id, game] : registry_.games()) {
    if (game.maskColorID < 1) continue;
    // maskColorID counts from 1 while the table counts from 0.
    const auto mask = maskImages_.find(game.maskColorID - 1);
    if (mask != maskImages_.end()) game.maskImage = mask->second;
  }
}

}  // namespace games
