/*
 * ClientCore ties the game registry, the game management and its helpers, download starts and
 * polling, the download centre, the launcher, user sign-in and a game-process monitor together for
 * the client's main window. The constructor builds the management around a given or shared
 * registry and fills in any engine call that the setup leaves empty. Init loads local data and
 * refreshes the catalogue while serving messages, then resumes queued tasks; AttachMainWindow
 * follows, and the pieces that need a window run only then. Network and disk work goes to worker
 * queues, which post messages back to the window for the On methods to handle. Shutdown and the
 * destructor set the shared stopping flag, drain the queues for a bounded time, and release the
 * observers before the management.
 */
#include "games/client_core.h"

#include <glog/logging.h>

#include <set>
#include <thread>

#include "foundation/app_folders.h"
#include "foundation/file_helpers.h"
#include "foundation/program_paths.h"
#include "foundation/query_helpers.h"
#include "foundation/safe_sprintf.h"
#include "foundation/scope_guard.h"
#include "foundation/serving_wait.h"
#include "foundation/setting_store.h"
#include "foundation/single_instance.h"
#include "foundation/system_helpers.h"
#include "foundation/task_thread_pool.h"
#include "foundation/text_conversions.h"
#include "foundation/url_download.h"
#include "games/downloader_registry.h"
#include "games/game_actions.h"
#include "games/game_key_rebuild.h"
#include "games/game_launchers.h"
#include "games/game_update.h"
#include "games/local_game_database.h"
#include "games/main_window_messages.h"
#include "games/picture_cache.h"
#include "games/task_keys.h"
#include "games/task_recovery.h"
#include "games/uninstall_removal.h"
#include "platform/bt/engine.h"
#include "platform/win/message_queue.h"
#include "platform/win/paths.h"
#include "platform/win/registry_repair.h"
#include "platform/win/window_manager.h"
#include "foundation/common_msgbox.h"
#include "webservices/play_time.h"
#include "webservices/service_urls.h"
#include "webservices/statistics_requests.h"
#include "webservices/user_centre_requests.h"

namespace games {
namespace {

// Setting keys that webservices::ServiceUrl turns into the base URLs of the two sites.
constexpr char kGameCatalogueSiteUrl[] = "GameCatalogueSiteUrl";
constexpr char kLauncherPageSiteUrl[] = "LauncherPageSiteUrl";
// Bounds the loop in CloseDownloadTips: it closes at most three tip windows, so a tip that stays
// open cannot keep the loop running.
constexpr int kMaxDownloadTipsClosed = 3;

win::WPARAM IdParam(int id) { return static_cast<win::WPARAM>(id); }

// The record as the registry holds it now: no request, no picture download.
ProductInfo* KnownRecord(GameRegistry& registry, int id, int type) {
  // The lock covers only the lookup. The returned pointer points into the registry's own records,
  // so callers read its fields under the registry lock again.
  auto lock = registry.Lock();
  std::map<int, PackageInfo>* map = nullptr;
  switch (type) {
    // Games are looked up through FindGame. The three package kinds each live in a std::map<int,
    // PackageInfo>, which is searched below.
    case kProductGame: return registry.FindGame(id);
    case kProductPatch: map = &registry.patches(); break;
    case kProductEnvironment: map = &registry.environments(); break;
    case kProductTools: map = &registry.tools(); break;
    // An unknown type gives nullptr, and every caller treats that as no record.
    default: return nullptr;
  }
  const auto found = map->find(id);
  return found != map->end() ? &found->second : nullptr;
}

// Caches the record's icon unless it is cached already; a fetch longer than `bound` is given
// up (the row then shows no picture).
void CacheIconWithin(GameRegistry& registry, ProductInfo& record, std::chrono::milliseconds bound) {
  std::string url;
  {
    auto lock = registry.Lock();
    // The URL is copied under the lock so that the network fetch below runs without holding it.
    url = record.icon.url;
  }
  if (url.empty()) return;
  // The cache file name is derived from the URL, so an icon that is already cached on disk is not
  // fetched again.
  const std::wstring path = foundation::GetImageCacheFolder() + PictureCacheName(url);
  if (!foundation::FileExists(path)) {
    const auto host = win::ToHostPath(path);
    // If the path has no host form, or the download fails or takes longer than the bound, nothing
    // is recorded and the record keeps no picture.
    if (!host || !DownloadUrlToHostFile(url, host->string(), bound)) return;
  }
  // The file is there: this only fills in its name and path.
  registry.CacheRecordPicture<ProductInfo>(record, &ProductInfo::icon, false);
}

std::string HomePageUrl() {
  return webservices::ServiceUrl(kGameCatalogueSiteUrl) + kHomePagePath;
}

}  // namespace

// These defaults are used for any engine call that the ClientCore setup leaves empty.
DownloadEngineCalls BitTorrentEngineCalls() {
  DownloadEngineCalls calls;
  calls.setDownloadSpeedLimit = [](std::int64_t bytesPerSecond) {
    // Does nothing while bt::Engine() gives no session. The 64-bit limit is narrowed to int for
    // the session call.
    if (bt::Session* engine = bt::Engine()) engine->SetDownloadSpeedLimit(static_cast<int>(bytesPerSecond));
  };
  // Every downloader is released (keeping its data) before the engine stops.
  calls.shutdown = [] {
    DownloaderRegistry::Shutdown();
    bt::Shutdown();
  };
  return calls;
}

void CloseDownloadTips() {
  for (int i = 0; i < kMaxDownloadTipsClosed; ++i) {
    // The window is found by class name alone, so a tip window of that class belonging to any
    // program counts.
    const win::HWND tip = win::FindWindowW(kDownloadTipClassName, nullptr);
    if (tip == nullptr) return;
    win::SendMessageW(tip, WM_CLOSE_DOWNLOAD_TIP, 0, 0);
  }
}

std::wstring CopyDataToWString(const win::COPYDATASTRUCT& copy) {
  return foundation::CopyDataToWString(copy);
}

ClientCore::ClientCore(std::shared_ptr<foundation::PlinthorOptions> options, ClientCoreSetup setup)
    : registry_(setup.registry != nullptr ? *setup.registry : GameRegistry::Instance()),
      management_(std::make_shared<GameManagement>(registry_)),
      userGame_(std::make_shared<UserGame>(*management_)),
      tracker_(std::make_shared<GameTracker>(*management_)),
      options_(std::move(options)),
      processMonitor_(std::make_shared<ProcessMonitor>(setup.monitorPeriod, std::move(setup.processNames))),
      findGameProcess_(setup.findGameProcess ? std::move(setup.findGameProcess) : &foundation::FindOwnProcess),
      ipc_(std::make_shared<foundation::TesselIpc>()),
      supervisor_(foundation::GetProgramFolderW() + L"Orvandel" + L".exe", std::chrono::minutes(1)),
      engine_(std::move(setup.engine)),
      systemInformation_(std::move(setup.systemInformation)),
      startWaitPeriod_(setup.startWaitPeriod),
      stopwatch_(setup.clock ? std::move(setup.clock) : &webservices::NamedStopwatch::MonotonicSeconds),
      centreWindows_(setup.centreWindows),
      stallWatch_(setup.sourceStallBound),
      iconFetchBound_(setup.iconFetchBound) {
  // An injected engine call takes precedence; only the missing calls fall back to the BitTorrent
  // defaults.
  const DownloadEngineCalls defaults = BitTorrentEngineCalls();
  if (!engine_.setDownloadSpeedLimit) engine_.setDownloadSpeedLimit = defaults.setDownloadSpeedLimit;
  if (!engine_.shutdown) engine_.shutdown = defaults.shutdown;
  if (!systemInformation_) systemInformation_ = win::CurrentSystemInformation();
  // This is built after the defaults are in place, so the starts always receive a speed-limit call
  // that is set.
  starts_ = std::make_unique<DownloadStarts>(management_, engine_.setDownloadSpeedLimit);

  management_->SetReportQueue(reports_);
  // Called under the management lock: the report itself goes to the report queue.
  management_->SetRecentGameCallback([userGame = std::weak_ptr<UserGame>(userGame_), this](int id) {
    // A weak pointer, so the callback neither keeps UserGame alive nor uses it after it is reset
    // during shutdown.
    const auto holder = userGame.lock();
    if (!holder) return;
    const std::string userId = holder->UserId();
    // No signed-in user means no report.
    if (userId.empty()) return;
    // The password is read now, under signedInMutex_, and copied into the queued task, so signing
    // out later does not change a report that is already queued.
    reports_->Post([userId, password = SignedInPassword(), id] { webservices::AddMyGame(userId, password, id); });
  });
  // Captures the IPC object by shared pointer instead of this, so the callback does not depend on
  // ClientCore's members.
  supervisor_.SetCallback([ipc = ipc_] {
    ipc->SetPeerWindow(win::FindWindowW(kOrvandelWindowClass, nullptr));
  });
}

ClientCore::~ClientCore() {
  // Set first, so that queued start waits, icon fetches and prerequisite fetches give up early and
  // the bounded drains below end sooner.
  start_->stopping = true;
  requests_->Drain(kExitWait);
  pictures_->Drain(kExitWait);
  if (starts_) starts_->Drain(kExitWait);
  prerequisites_->Drain(kExitWait);
  // The watcher's callbacks use the registry and the IPC sender: it stops first.
  processMonitor_->Stop();
  supervisor_.Stop();
  // From here on the management cannot reach this object through the recent-game callback.
  if (management_) management_->SetRecentGameCallback(nullptr);
  // The starts hold the management too.
  starts_.reset();
  // Observers detach before the management goes.
  launcher_.reset();
  downloadCentre_.reset();
  tracker_.reset();
  userGame_.reset();
  management_.reset();
}

// Lifecycle.

void ClientCore::Init() {
  // Shutdown stops and destroys this same pool.
  foundation::CreateTaskThreadPool();
  // Management state comes from the user data folder before anything below reads tasks or recent
  // games.
  management_->Load(foundation::GetUserDataFolder());
  // The catalogue requests run on a worker; Init goes on once the catalogue is in place.
  // The prerequisite records come later, once the main window is attached.
  foundation::RunServingMessages<bool>([this] {
    UpdateCatalogue();
    return true;
  }, false);
  // Scanning the installed games also looks them up in the registry stores, and that lookup is
  // what finds the damaged stores RefillRepairedDatabases reports, so this comes first.
  RefreshInstalledGames();
  RefillRepairedDatabases();
  // Reads InstalledIds, so it runs after the scan and after any rescan made during repair.
  PutMissingLaunchersLater();

  // Tile images are prepared on their own thread while the rest of Init runs. The guard joins that
  // thread and saves the database on every way out of Init.
  std::thread pictures([management = management_] { management->PrepareTileImages(); });
  foundation::ScopeGuard joinAndSave([&] {
    if (pictures.joinable()) pictures.join();
    if (GameRecordWriter* database = registry_.Database()) database->SaveAll();
  });

  // Built only after the management has loaded.
  downloadCentre_ = std::make_shared<DownloadCentre>(*management_, centreWindows_);
  // Each resumed task may fetch its torrent: the task-start worker does it, before any start
  // posted later.
  starts_->ResumeQueuedTasks();

  // The collected information is copied into the hardware report that is posted at sign-in.
  foundation::SystemInfoCollector(systemInformation_).CollectInto(systemInfo_);

  // Both callbacks capture this; the destructor stops the monitor before the members they use go
  // away.
  processMonitor_->SetCallbacks([this](int id) { OnGameProcessStarted(id); },
                                [this](int id) { OnGameProcessExited(id); });
  // While the outside platform program runs, its window becomes the IPC peer.
  supervisor_.Start();
  // Set last: tasks queued by PostWhenInitFinished wait for this flag before they post their
  // messages.
  start_->initFinished = true;
}

void ClientCore::RefillRepairedDatabases() {
  // Each call returns the path of a damaged file that was set aside, or an empty string when there
  // is none; the non-empty paths are listed in the notice below.
  const std::wstring games = management_->SetAsideGameDatabase();
  const std::wstring userdata = management_->SetAsideUserdata();
  // Registry stores found damaged so far (the installed games were just looked up there).
  std::vector<std::wstring> stores;
  for (const std::filesystem::path& store : win::TakeSetAsideRegistryStores())
    stores.push_back(win::ToWindowsPath(store));
  // Nothing was damaged; the only case still handled is a deleted userdata.dat.
  if (games.empty() && userdata.empty() && stores.empty()) {
    // userdata.dat deleted (not damaged): the downloads still come back from their status
    // folders, without a notice (nothing was damaged).
    if (!management_->UserdataWasMissing()) return;
    const std::size_t found =
        RecoverTasksFromStatusFolders(*management_, foundation::SettingStore::Instance().Download().downloadPath)
            .size();
    if (found > 0)
      LOG(WARNING) << "userdata.dat was missing: " << found << " downloads found again from their status folders";
    return;
  }
  // The per-game keys of the new store come back from the installed folders.
  if (!stores.empty() && !RebuildInstalledGameKeys(registry_, GamesFolderOfDownloads()).empty())
    RefreshInstalledGames();
  // The catalogue was fetched again and the installed games scanned into the new files.
  std::size_t known = 0;
  {
    auto lock = registry_.Lock();
    known = registry_.games().size();
  }
  std::size_t recovered = 0;
  // Tasks are recovered from the status folders only when userdata was damaged; a damaged game
  // database alone needs no task recovery.
  if (!userdata.empty()) {
    recovered = RecoverTasksFromStatusFolders(*management_,
                                              foundation::SettingStore::Instance().Download().downloadPath)
                    .size();
  }
  LOG(WARNING) << "local data made again: " << known << " games in the catalogue, " << InstalledIds().size()
               << " installed, " << recovered << " downloads found again (paused until the user resumes them)";
  std::wstring names;
  // Paths are joined in the order game database, userdata, stores, and empty ones are skipped; for
  // example {"x\\a.db", "", "y\\s1"} gives the names of a.db and s1 separated by "、".
  std::vector<std::wstring> paths{games, userdata};
  paths.insert(paths.end(), stores.begin(), stores.end());
  for (const std::wstring& path : paths) {
    if (path.empty()) continue;
    if (!names.empty()) names += L"、";
    names += foundation::FileNameOfPath(path, true);
  }
  client_ui::ShowErrorBox(foundation::SafeSprintf(kDatabaseRepairedText, names), mainWindow_);
}

void ClientCore::UpdateCatalogue() {
  int serverVersion = 0;
  // Any result other than 1, whether a failure or a zero version rejected by the request, leaves
  // the local catalogue as it is.
  if (webservices::ClientRequest::GetCatalogueVersion(serverVersion) != 1) return;
  auto* database = dynamic_cast<LocalGameDatabase::LocalGameDatabaseImpl*>(registry_.Database());
  bool empty = true;
  {
    auto lock = registry_.Lock();
    empty = registry_.games().empty();
  }
  // An empty catalogue or a missing local database counts as version -1. For example, local 12 and
  // server 13 cause a refresh; 13 and 13 cause none.
  const int localVersion = (!empty && database != nullptr) ? database->ReadVersion() : -1;
  if (localVersion >= serverVersion) return;
  // The version is written only after a successful refresh, so a failed refresh is tried again at
  // the next start.
  if (registry_.RefreshGameList() == 1 && database != nullptr) database->WriteVersion(serverVersion);
}

void ClientCore::Shutdown() {
  // Set before the drains for the same reason as in the destructor.
  start_->stopping = true;
  // A download being started or an update check gets a bounded time to end.
  requests_->Drain(kExitWait);
  pictures_->Drain(kExitWait);
  if (starts_) starts_->Drain(kExitWait);
  prerequisites_->Drain(kExitWait);
  supervisor_.Stop();
  // Everything after Shutdown checks for null, so the destructor that runs later finds starts_ and
  // management_ already reset.
  if (management_) {
    management_->SetRecentGameCallback(nullptr);
    starts_.reset();
    // The observers detach first; the management's destructor stores the recent list and
    // the tasks.
    launcher_.reset();
    downloadCentre_.reset();
    tracker_.reset();
    userGame_.reset();
    management_.reset();
  }
  // Saved after the management is gone, so whatever its destructor stored is included.
  if (GameRecordWriter* database = registry_.Database()) database->SaveAll();
  // The pool is stopped and destroyed before the engine shuts down, so no posted task is still
  // running when the engine goes.
  if (foundation::TaskThreadPool* pool = foundation::GetTaskThreadPool()) pool->StopAll();
  foundation::DestroyTaskThreadPool();
  // Each released transfer queues its download-log report; exit waits for them a bounded time.
  if (engine_.shutdown) engine_.shutdown();
  // The same queue also carries recent-game and play-time reports posted earlier.
  reports_->Drain(kExitWait);
}

// Main window.

void ClientCore::AttachMainWindow(win::HWND window) {
  // Set first: SetStartPage queues tasks that capture the window at the moment they are queued.
  mainWindow_ = window;
  starts_->SetMainWindow(window);
  if (ipc_) ipc_->SetOwnWindow(window);
  if (launcher_) launcher_->SetMainWindow(window);
  SetStartPage();
  SetUrlCommandHandlers();
  FetchPrerequisiteRecords();
}

void ClientCore::FetchPrerequisiteRecords() {
  // Up to kMaxEnvironmentRequests requests, each with its retries: never in the start-up
  // wait. The windows read the records from the registry, under its lock, when they need them.
  prerequisites_->Post([&registry = registry_, start = start_] {
    // The stop callback lets the refresh end between requests once shutdown sets stopping.
    const int added = registry.RefreshEnvironments([&start] { return start->stopping.load(); });
    LOG(INFO) << "prerequisite records fetched: " << added << " added";
  });
}

void ClientCore::SetStartPage() {
  // Without options, the start tab, page and game keep whatever values they already hold.
  if (!options_) return;
  // Started without a mode: the home page tab with no game.
  if (options_->mode == foundation::kModeNone) {
    startTab_ = 1;
    startPageUrl_ = HomePageUrl();
    startGameId_ = -1;
    return;
  }
  const int id = options_->id;
  switch (options_->type) {
    case kProductGame:
      if (management_) management_->AddRecentGame(id);
      startTab_ = 0;
      startPageUrl_ = webservices::ServiceUrl(kLauncherPageSiteUrl) +
                      foundation::SafeSprintf(kLauncherPagePath, std::to_string(id));
      startGameId_ = id;
      if (options_->mode == foundation::kModeInstall) {
        // Installing waits for the user's confirmation, and its message is posted only once Init
        // has finished.
        if (ConfirmOutsideInstall(id)) PostWhenInitFinished({{WM_RUN_OR_INSTALL_GAME, id}});
      } else if (options_->mode == foundation::kModeUninstall) {
        // View is posted before uninstall, so the game's page is showing when the main window asks
        // about uninstalling.
        PostWhenInitFinished({{WM_VIEW_GAME, id}, {WM_UNINSTALL_GAME, id}});
      }
      break;
    case kProductPatch:
    case kProductEnvironment:
    case kProductTools:
      startTab_ = 1;
      startPageUrl_ = HomePageUrl();
      startGameId_ = -1;
      break;
    default:
      break;
  }
}

void ClientCore::PostWhenInitFinished(std::vector<std::pair<win::UINT, int>> messages) {
  // Runs on the task pool and checks every startWaitPeriod_. It always sleeps at least once, even
  // when Init has already finished.
  foundation::PostTask([start = start_, period = startWaitPeriod_, window = mainWindow_,
                        messages = std::move(messages)] {
    do {
      std::this_thread::sleep_for(period);
    } while (!start->initFinished && !start->stopping);
    // The loop ends when either flag is set. If it ended because stopping was set before Init
    // finished, nothing is posted.
    if (!start->initFinished) return;
    // Messages go, in vector order, to the window that was captured when the task was queued.
    for (const auto& [message, id] : messages) win::PostMessageW(window, message, IdParam(id), 0);
  });
}

void ClientCore::PostToMainWindow(win::UINT message, win::WPARAM wparam, win::LPARAM lparam) {
  // Messages are dropped when no window is attached.
  if (mainWindow_ != nullptr) win::PostMessageW(mainWindow_, message, wparam, lparam);
}

void ClientCore::SetupGameLauncher(IGameTiles* gameList) {
  if (!management_) return;
  // The launcher is created once; later calls only replace its tile list.
  if (!launcher_) launcher_ = std::make_shared<GameLauncher>(*management_, mainWindow_);
  launcher_->SetGameList(gameList);
  // The pictures may come from the network: the request worker caches them, game by game.
  requests_->Post([launcher = std::weak_ptr<GameLauncher>(launcher_), ids = management_->RecentGames()] {
    for (const int id : ids) {
      if (const auto holder = launcher.lock()) holder->OnGameFront(id);
    }
  });
}

// URL commands.

void ClientCore::SetUrlCommandHandlers() {
  if (!options_) return;
  options_->SetUrlCommandHandlers([this](const std::string& query) { OnInstallCommand(query); },
                                  [this](const std::string& query) { OnRunGameCommand(query); },
                                  [this](const std::string& query) { OnViewGameCommand(query); },
                                  [this](const std::string& query) { OnUninstallCommand(query); });
}

void ClientCore::OnInstallCommand(const std::string& query) {
  const auto values = foundation::ParseQueryString(query);
  const auto type = values.find("type");
  if (type == values.end()) {
    LOG(WARNING) << "URL command install: no product type in \"" << query.substr(0, 80) << "\": nothing done";
    return;
  }
  ProductTypeFromName(type->second);  // read, not used
  int id = 0;
  // Ids below kFirstGameId are refused like a missing id.
  if (!foundation::GetQueryInt(values, "id", id) || id < kFirstGameId) {
    LOG(WARNING) << "URL command install: no game id in \"" << query.substr(0, 80) << "\": nothing done";
    return;
  }
  if (!ConfirmOutsideInstall(id)) return;
  // Sent synchronously, so the download centre has closed before the install message is queued.
  win::SendMessageW(mainWindow_, WM_CLOSE_DOWNLOAD_CENTRE, 0, 0);
  PostToMainWindow(WM_RUN_OR_INSTALL_GAME, IdParam(id), 0);
}

bool ClientCore::ConfirmOutsideInstall(int id) {
  std::wstring name;
  {
    auto lock = registry_.Lock();
    // Only the name is copied under the lock. A game missing from the catalogue uses the generic
    // question.
    if (const GameInfo* game = registry_.FindGame(id)) name = game->gameName;
  }
  // The question the pages' install and start requests ask as well.
  const std::wstring text = name.empty() ? std::wstring(client_ui::kConfirmInstallText)
                                         : foundation::SafeSprintf(client_ui::kConfirmInstallGameText, name);
  // True only when the OK button was chosen.
  return client_ui::ShowConfirmBoxEx(text, client_ui::kConfirmInstallOk, client_ui::kConfirmInstallCancel,
                                     mainWindow_) == client_ui::kMessageBoxOk;
}

void ClientCore::OnRunGameCommand(const std::string& query) {
  int id = 0;
  if (!UrlCommandGameId("rungame", query, id)) return;
  // UrlCommandGameId has already checked that the game exists; it is looked up again here to get
  // the record.
  GameInfo* game = registry_.FindGame(id);
  if (game != nullptr) StartGame(*game);
}

bool ClientCore::UrlCommandGameId(const char* command, const std::string& query, int& id) {
  // At most the first 80 characters of the query are logged.
  if (!foundation::GetQueryInt(foundation::ParseQueryString(query), "id", id)) {
    LOG(WARNING) << "URL command " << command << ": no game id in \"" << query.substr(0, 80) << "\": nothing done";
    return false;
  }
  if (registry_.FindGame(id) == nullptr) {
    LOG(WARNING) << "URL command " << command << ": game " << id << " is not in the catalogue: nothing done";
    return false;
  }
  return true;
}

void ClientCore::OnViewGameCommand(const std::string& query) {
  int id = 0;
  if (!UrlCommandGameId("viewgame", query, id) || !management_) return;
  management_->AddRecentGame(id);
  PostToMainWindow(WM_VIEW_GAME, IdParam(id), 0);
}

void ClientCore::OnUninstallCommand(const std::string& query) {
  int id = 0;
  if (!UrlCommandGameId("uninstall", query, id) || !management_) return;
  management_->AddRecentGame(id);
  // The main window asks before it uninstalls.
  PostToMainWindow(WM_VIEW_GAME, IdParam(id), 0);
  PostToMainWindow(WM_UNINSTALL_GAME, IdParam(id), 0);
}

void ClientCore::StartGame(GameInfo& game) {
  int launchType = 0;
  std::string page;
  {
    // Both fields are copied under the registry lock; the launch itself runs without it.
    auto lock = registry_.Lock();
    launchType = game.launchType;
    page = game.launchPageUrl;
  }
  // Launch types 1 and 2 start the game directly and type 4 opens its launch page; any other value
  // does nothing.
  if (launchType == 1 || launchType == 2) {
    game.Launch(mainWindow_, false);
  } else if (launchType == 4) {
    SendGamePageRequest(mainWindow_, page.c_str());
  }
}

// Games and downloads.

void ClientCore::AddToDownloadCentre(int id, int type) {
  // Types outside kProductGame..kProductTools are ignored.
  if (type < kProductGame || type > kProductTools || !management_) return;
  // A patch record may be asked for: on the request worker. The icon is fetched beside the
  // start, within a short bound: a slow picture server holds no start.
  requests_->Post([&registry = registry_, id, type, window = mainWindow_, pictures = pictures_,
                   bound = iconFetchBound_, start = start_] {
    ProductInfo* record = KnownRecord(registry, id, type);
    // Only a patch is requested from the service when it is not already known; other types must
    // already be in the registry.
    if (record == nullptr && type == kProductPatch && registry.RefreshPackage(id)) record = KnownRecord(registry, id, type);
    // Posted even when no record was found, so that the main thread logs the download that did not
    // start.
    if (window != nullptr)
      win::PostMessageW(window, WM_DOWNLOAD_RECORD_READY, IdParam(id), static_cast<win::LPARAM>(type));
    // The icon fetch is queued on the picture worker after the ready message, so the start never
    // waits on it.
    if (record != nullptr)
      pictures->Post([&registry, record, bound, start] {
        // Skipped once shutdown has begun.
        if (!start->stopping) CacheIconWithin(registry, *record, bound);
      });
  });
}

void ClientCore::OnDownloadRecordReady(int id, int type) {
  if (type < kProductGame || type > kProductTools || !management_) return;
  // Looked up again on the main thread, because the worker passes only the id and the type.
  ProductInfo* record = KnownRecord(registry_, id, type);
  const std::wstring downloadFolder = foundation::SettingStore::Instance().Download().downloadPath;
  // Tip windows close on every way out of this method, including the early returns.
  foundation::ScopeGuard closeTips(&CloseDownloadTips);
  if (record == nullptr) {
    LOG(WARNING) << "download of product " << id << " (type " << type << ") not started: no such record";
    return;
  }

  // From here on the method works on a copy taken under the lock, so the task key and the start
  // see one consistent record.
  ProductInfo copy;
  {
    auto lock = registry_.Lock();
    copy = *record;
  }
  const std::string key = TaskKeyOf(copy);
  // With no download centre the product is treated as having no task.
  const int state = downloadCentre_ ? downloadCentre_->GetTaskState(key) : kTaskStateNone;
  if (state == kTaskStateDownloading) {
    // A paused task is asked for now: it starts as a queued one would.
    starts_->AskAgain(key);
    CloseDownloadTips();
    client_ui::ShowInfoBox(L"该游戏已添加到下载中心", mainWindow_);
    return;
  }
  if (state == kTaskStateFinished) {
    const auto task = management_->FindTask(key);
    if (task && record->Install(task->downloadFolder, mainWindow_)) return;
    // The package is no longer in the download folder: download it again, after the old
    // task and its files are gone (the same key, in order).
    if (task) starts_->RemoveFinished(task);
  }
  // Reached for a new product, for a finished task whose package is gone, and for any state other
  // than downloading or finished.
  StartGameDownload(downloadFolder, copy);
}

void ClientCore::StartGameDownload(const std::wstring& downloadFolder, const ProductInfo& record) {
  // Does nothing once shutdown has reset the management or the starts.
  if (management_ && starts_) starts_->Start(downloadFolder, record);
}

void ClientCore::OnDownloadNoSpace() {
  CloseDownloadTips();
  client_ui::ShowErrorBox(L"磁盘空间不足！", mainWindow_);
}

void ClientCore::OnDownloadNotStarted(int id, win::LPARAM cause) {
  CloseDownloadTips();
  // The cause carries both the product type and the reason; the two helpers read them separately.
  const int type = NotStartedProductType(cause);
  std::wstring name;
  {
    auto lock = registry_.Lock();
    if (const ProductInfo* record = KnownRecord(registry_, id, type)) name = record->gameName;
  }
  client_ui::ShowErrorBox(
      foundation::SafeSprintf(kDownloadNotStartedText, name, std::wstring(NotStartedReason(cause))), mainWindow_);
}

void ClientCore::OnInstallerNotStarted(int id) {
  std::wstring name;
  {
    auto lock = registry_.Lock();
    // The id alone does not give the product type, so the types are tried in this order and the
    // first record that has a name wins; if none has one, the name stays empty.
    for (const int type : {kProductGame, kProductEnvironment, kProductTools, kProductPatch}) {
      if (const ProductInfo* record = KnownRecord(registry_, id, type); record != nullptr && !record->gameName.empty()) {
        name = record->gameName;
        break;
      }
    }
  }
  client_ui::ShowErrorBox(foundation::SafeSprintf(kInstallerNotStartedText, name), mainWindow_);
}

void ClientCore::StartNextQueuedTaskLater() {
  if (starts_) starts_->StartNextQueuedTaskLater();
}

int ClientCore::PollTask(const std::string& key, std::shared_ptr<DownloadTaskInfo>& task, bool& startNext) {
  // Under the management lock a concurrent delete cannot release the downloader mid-call.
  auto lock = management_->Lock();
  task = management_->FindTask(key);
  // Either there is no such task or it has no downloader yet.
  if (!task || task->downloader == nullptr) return kPollNotStarted;
  IDownloader* downloader = task->downloader;
  // Info is refreshed before the speed sample and the poll read it.
  downloader->RefreshInfo();
  task->AddSpeedSample(downloader->DownloadSpeed());
  // Passing false means the downloader is not released here when it ends.
  const int result = downloader->Poll(false);
  // A progress line is logged only when progressLog_ produces one. Any other result forgets the
  // key, so a later run starts its log afresh.
  if (result == kPollRunning) {
    if (const auto line = progressLog_.Line(key, downloader->Percent(), downloader->DownloadedSize(),
                                            downloader->TotalSize(), downloader->DownloadSpeed())) {
      LOG(INFO) << *line;
    }
  } else {
    progressLog_.Forget(key);
  }
  // Every poll result goes to the stall watch, including results that are not running.
  WatchSource(key, *task, *downloader, result);
  if (result == kPollFinished) LOG(INFO) << "download " << key << " finished";
  // A failed transfer that went on again (the session resumes one stopped by a full disk
  // once there is space) holds a download slot again.
  if (result == kPollRunning && task->failed && !downloader->IsPaused()) task->failed = false;
  // The check on failed means a task that keeps failing is logged and failed only once, and
  // startNext is set only that once.
  if (result == kPollError && !task->failed) {
    LOG(ERROR) << "download " << key << " failed: " << foundation::WideToUtf8(downloader->StateText());
    // A failed transfer keeps its place in the list (paused, data kept) but no longer
    // holds the download slot: the next queued task starts.
    management_->FailTask(task);
    startNext = true;
  }
  return result;
}

void ClientCore::WatchSource(const std::string& key, DownloadTaskInfo& task, IDownloader& downloader,
                             int pollResult) {
  // Only a transfer that is running, not failed and not paused counts toward a stall.
  const bool running = pollResult == kPollRunning && !task.failed && !downloader.IsPaused();
  // The change reports a transition: kStalled when the quiet period is first reached, kFlowing
  // when data comes in again.
  const auto change = stallWatch_.Observe(key, downloader.DownloadedSize(), running);
  if (!stallWatch_.IsStalled(key)) {
    // Not stalled: the row shows no wait cause.
    task.sourceWait.clear();
    if (change == DownloadStallWatch::Change::kFlowing) LOG(INFO) << "download " << key << " receives data again";
    return;
  }
  // The cause may change while it waits (a web seed starts failing): the row follows it.
  task.sourceWait = downloader.SourceWaitCause();
  // This fallback text is used when the downloader names no cause.
  if (task.sourceWait.empty()) task.sourceWait = L"无数据";
  // The warning is logged on the transition only, not on every poll while the task stays stalled.
  if (change == DownloadStallWatch::Change::kStalled) {
    LOG(WARNING) << "download " << key << " waits for its source: no data for "
                 << std::chrono::duration_cast<std::chrono::seconds>(stallWatch_.Quiet(key)).count() << " s ("
                 << foundation::WideToUtf8(task.sourceWait) << ")";
  }
}

void ClientCore::PollDownloads() {
  if (!management_ || !downloadCentre_) return;
  const TaskKeySet keys = downloadCentre_->Downloading();
  for (const std::string& key : keys) {
    std::shared_ptr<DownloadTaskInfo> task;
    bool startNext = false;
    const int result = PollTask(key, task, startNext);
    // A newly failed task frees its slot, and the remaining keys are still polled in this pass.
    if (startNext) StartNextQueuedTaskLater();
    if (result != kPollFinished) continue;
    // At most one finished task is handled per call; the keys after it are polled on the next
    // call.
    management_->FinishTask(task);
    StartNextQueuedTaskLater();
    InstallFinishedTask(task);
    return;  // one finished task per tick
  }
}

void ClientCore::InstallFinishedTask(const std::shared_ptr<DownloadTaskInfo>& task) {
  // With no catalogue record there is no install and no count message.
  ProductInfo* record = registry_.Find(task->productID, task->productType);
  if (record == nullptr) return;
  PostToMainWindow(WM_DOWNLOAD_COUNT_CHANGED, 0, 0);
  record->Install(task->downloadFolder, mainWindow_);
}

void ClientCore::LaunchGame(GameInfo* game) {
  if (game == nullptr || !management_) return;
  int id = 0;
  {
    auto lock = registry_.Lock();
    // The id is read under the registry lock; UpdateInstallState runs without it.
    id = game->id;
  }
  game->UpdateInstallState();
  {
    auto lock = management_->Lock();
    // The recent list changes under the management lock, and only for a game that is still in the
    // catalogue.
    if (registry_.FindGame(id) != nullptr) management_->AddRecentGameLocked(id);
  }
  // The update check runs on the request worker. Its answer comes back as WM_GAME_UPDATE_CHECKED
  // with lParam 1 when a newer package was found.
  requests_->Post([id, window = mainWindow_, updates = updates_] {
    PackageInfo package;
    const auto update = MakeGameUpdate(id);
    // A newer package needs an update checker, a successful check and a non-empty version.
    const bool newer = update && update->Check(package) && !package.version.empty();
    if (newer) {
      // The package waits in updates_ under its game id until OnGameUpdateChecked takes it out; a
      // later check for the same id overwrites it.
      std::lock_guard lock(updates->mutex);
      updates->packages[id] = package;
    }
    if (window != nullptr) win::PostMessageW(window, WM_GAME_UPDATE_CHECKED, IdParam(id), newer ? 1 : 0);
  });
}

void ClientCore::OnGameUpdateChecked(int id, bool newer) {
  GameInfo* game = registry_.FindGame(id);
  if (game == nullptr) return;
  // When there is a newer version, the update is offered instead of launching, and the game does
  // not start on this path.
  if (newer) {
    PackageInfo package;
    {
      std::lock_guard lock(updates_->mutex);
      const auto found = updates_->packages.find(id);
      // Already taken out, for example by an earlier message for the same id: nothing happens.
      if (found == updates_->packages.end()) return;
      package = std::move(found->second);
      updates_->packages.erase(found);
    }
    if (client_ui::ShowConfirmBoxEx(L"发现新版本，是否更新？", L"更新", L"取消", mainWindow_) ==
        client_ui::kMessageBoxOk) {
      AddToDownloadCentre(package.id, package.productType);
    }
    return;
  }
  GameInfo record;
  {
    auto lock = registry_.Lock();
    record = *game;
  }
  const std::wstring exeName = foundation::FileNameOfPath(record.gameLauncherEXE, true);
  // Only this user's copy run from the game's own folder counts as the game running.
  if (const std::uint32_t process = exeName.empty() ? 0 : findGameProcess_(exeName, record.InstallFolder());
      process != 0) {
    // The process id found is logged, and the game is not started again.
    LOG(INFO) << "game " << id << " not started: it is already running (process " << process << ", "
              << foundation::WideToUtf8(exeName) << ")";
    client_ui::ShowErrorBox(kGameAlreadyRunningText, mainWindow_);
    return;
  }
  // The monitor then watches the executable name; its callbacks set the running and installed
  // states and send the IPC notices.
  StartGame(*game);
  processMonitor_->Watch(exeName, id);
}

void ClientCore::RefreshInstalledGames() {
  if (!tracker_) return;
  // The scan runs outside installedMutex_ and only the result is swapped in, so InstalledIds
  // callers never wait on a scan.
  std::vector<int> ids = tracker_->Scan();
  std::lock_guard lock(installedMutex_);
  installedIds_ = std::move(ids);
}

void ClientCore::PutMissingLaunchersLater() {
  std::vector<InstalledGame> games;
  {
    auto lock = registry_.Lock();
    // Names and icon paths are copied under the lock; installed ids that are not in the catalogue
    // are skipped.
    for (const int id : InstalledIds())
      if (const GameInfo* game = registry_.FindGame(id)) games.push_back({id, game->gameName, game->icon.filePath});
  }
  const std::optional<std::filesystem::path> marker =
      win::ToHostPath(foundation::GetUserDataFolder() + L"\\game_launchers.done");
  // When the marker path has no host form, nothing is queued.
  if (!marker) return;
  // Disk work: on the request worker, off the start.
  requests_->Post([games = std::move(games), marker = *marker] { PutMissingGameLaunchers(games, marker); });
}

std::vector<int> ClientCore::InstalledIds() const {
  std::lock_guard lock(installedMutex_);
  // Returns a copy, so callers can iterate it without holding the mutex.
  return installedIds_;
}

std::shared_ptr<DownloadTaskInfo> ClientCore::FindTaskOfGame(int id) {
  if (!management_) return nullptr;
  std::string key;
  {
    auto lock = registry_.Lock();
    const GameInfo* game = registry_.FindGame(id);
    if (game == nullptr) return nullptr;
    // The key is built under the registry lock, and the task is looked up after that lock is
    // released.
    key = TaskKeyOf(*game);
  }
  return management_->FindTask(key);
}

int ClientCore::RecentGameIdAt(std::size_t n) const {
  // INT_MAX means no game, both when the management is gone and when n is out of range; for
  // example, recent {7, 3} gives 3 for n = 1 and INT_MAX for n = 2.
  if (!management_) return INT_MAX;
  const std::vector<int> recent = management_->RecentGames();
  return n < recent.size() ? recent[n] : INT_MAX;
}

GameInfo* ClientCore::RecentGameAt(std::size_t n) {
  const int id = RecentGameIdAt(n);
  return id == INT_MAX ? nullptr : registry_.FindGame(id);
}

void ClientCore::RemoveFromRecentGames(int id) {
  if (!management_) return;
  // The management lock is held while the entry is removed, as in the locked add used by
  // LaunchGame.
  auto lock = management_->Lock();
  management_->RemoveRecentGame(id);
}

void ClientCore::OnUninstallEnded(int id, bool removed) {
  // A failed or cancelled uninstall keeps the game in the recent list.
  if (!removed || !management_) return;
  RemoveFromRecentGames(id);
  // The key is always built as a game key from the id.
  if (starts_) starts_->ForgetUninstalled(MakeTaskKey(kProductGame, id));
}

void ClientCore::ApplyDownloadSpeedLimit() {
  if (starts_) starts_->ApplySpeedLimit();
}

// User.

void ClientCore::OnUserLogin() {
  // The queued load captures the user_ fields as they are right now.
  LoadUserData();
  const std::string userId = user_.userIdEncoded;
  {
    std::lock_guard lock(signedInMutex_);
    // Report tasks queued from now on read this password through SignedInPassword.
    signedInPassword_ = user_.password;
  }
  if (userGame_) userGame_->SetUserId(userId);
  // With no user id there is no IPC notice and no report.
  if (userId.empty()) return;
  if (ipc_) ipc_->Send(kIpcUserLoggedIn, userId);
  // The reports run on the task pool with copies of the user id, password and system information.
  foundation::PostTask([management = management_, userId, password = user_.password,
                        info = systemInfo_] {
    const std::vector<int> installed = management->GetInstalledGameIds();
    webservices::ReportInstalledGames(userId, password, std::set<int>(installed.begin(), installed.end()));
    webservices::ReportHardwareConfig(userId, password, info);
  });
}

std::string ClientCore::SignedInPassword() const {
  std::lock_guard lock(signedInMutex_);
  return signedInPassword_;
}

void ClientCore::LoadUserData() {
  requests_->Post([management = management_, loaded = userData_, window = mainWindow_, headUrl = user_.headUrl,
                   userId = user_.userIdEncoded, password = user_.password] {
    // An empty result counts as a failed download and leaves the picture unused.
    const std::wstring picture =
        foundation::DownloadUrlToFile(foundation::Utf8ToWide(headUrl), foundation::GetImageCacheFolder());
    // The picture's name goes into an attribute text between quotes: one holding a quote is
    // not used.
    const bool usable = !picture.empty() && picture.find(L'\'') == std::wstring::npos;
    if (picture.empty() && !headUrl.empty())
      LOG(WARNING) << "head picture of " << userId << " not loaded from " << headUrl;
    {
      std::lock_guard lock(loaded->mutex);
      loaded->userId = userId;
      // For a usable picture this gives a text such as file='<cache folder><name>'; otherwise it
      // is empty.
      loaded->headImage =
          usable ? foundation::SafeSprintf(L"file='%s'", foundation::GetImageCacheFolder() + picture) : L"";
      // Everything is set under the mutex together with ready, so OnUserDataLoaded never reads a
      // half-filled result.
      loaded->ready = true;
    }
    if (window != nullptr) win::PostMessageW(window, WM_USER_DATA_LOADED, 0, 0);
    // Without the management, the shop ids and the user's games are not loaded.
    if (!management) return;
    std::vector<int> shopIds;
    webservices::GetShopGameIds(userId, shopIds);
    management->SetShopGameIds(std::move(shopIds));
    management->LoadUserGames(userId, password);
  });
}

void ClientCore::OnUserDataLoaded() {
  std::lock_guard lock(userData_->mutex);
  // The result is used once; a second WM_USER_DATA_LOADED finds ready false and does nothing.
  if (!userData_->ready) return;
  userData_->ready = false;
  // A picture loaded for a user who has signed out meanwhile is not used.
  if (userData_->userId != user_.userIdEncoded) return;
  // An empty or unusable picture keeps the head image the user already had.
  if (!userData_->headImage.empty()) user_.headImage = userData_->headImage;
}

void ClientCore::ClearUserId() {
  // After this, the recent-game callback finds no user id and posts no report.
  if (userGame_) userGame_->ClearUserId();
  std::lock_guard lock(signedInMutex_);
  signedInPassword_.clear();
}

// Process watcher.

void ClientCore::OnGameProcessStarted(int id) {
  {
    auto lock = registry_.Lock();
    GameInfo* game = registry_.FindGame(id);
    if (game == nullptr) return;
    // The status is set under the registry lock, and the IPC notice is sent after the lock is
    // released; a game not in the catalogue gets neither.
    game->status = kStatusRunning;
  }
  if (ipc_) ipc_->Send(kIpcGameStarted, std::to_string(id));
}

void ClientCore::OnGameProcessExited(int id) {
  {
    auto lock = registry_.Lock();
    GameInfo* game = registry_.FindGame(id);
    if (game == nullptr) return;
    // Same order as on start: status first, under the lock, then the notice.
    game->status = kStatusInstalled;
  }
  if (ipc_) ipc_->Send(kIpcGameExited, std::to_string(id));
}

// Play time.

void ClientCore::OnGameStarted(int id) { stopwatch_.Restart(std::to_string(id)); }

int ClientCore::OnGameExited(int id) {
  const std::string name = std::to_string(id);
  // Whole minutes, truncated: 119 s gives 1, and 59 s gives 0, so no report is sent.
  const int minutes = stopwatch_.Elapsed(name) / 60;
  const std::string userId = user_.userIdEncoded;
  // Main thread: the report goes to the report queue.
  if (minutes > 0 && !userId.empty())
    reports_->Post([userId, id, minutes] { webservices::ReportPlayTime(userId, id, minutes); });
  // Restarted so that a later exit counts from now rather than from the earlier start.
  stopwatch_.Restart(name);
  return minutes;
}

}  // namespace games
