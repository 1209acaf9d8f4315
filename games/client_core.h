// The one object that ties the game side of the client together: the game management with
// its observers, the download centre, the process watcher, the IPC sender towards the
// outside platform program and its supervisor, and the signed-in user's record. Start-up
// creates it, the main window attaches itself, drives PollDownloads from its one-second
// timer and calls it for every game action.
#pragma once

#include <atomic>
#include <chrono>
#include <climits>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "foundation/plinthor_options.h"
#include "foundation/system_info.h"
#include "foundation/tessel_ipc.h"
#include "games/download_centre.h"
#include "games/download_progress_log.h"
#include "games/download_starts.h"
#include "games/download_stall_watch.h"
#include "games/game_launcher.h"
#include "games/game_management.h"
#include "games/game_registry.h"
#include "games/game_tiles.h"
#include "games/game_tracker.h"
#include "games/main_window_messages.h"
#include "games/orvandel_supervisor.h"
#include "games/process_monitor.h"
#include "games/report_queue.h"
#include "games/user_game.h"
#include "platform/win/window_types.h"
#include "webservices/named_stopwatch.h"
#include "webservices/user_record.h"

namespace games {

// The IPC codes sent to the outside platform program (dwData of its WM_COPYDATA): the
// numbers of the main window's messages of the same meaning.
inline constexpr win::UINT kIpcGameStarted = WM_GAME_STARTED;
inline constexpr win::UINT kIpcGameExited = WM_GAME_EXITED;
inline constexpr win::UINT kIpcUserLoggedIn = WM_USER_LOGGED_IN;

inline constexpr wchar_t kOrvandelWindowClass[] = L"Orvandel_CA0A8CEA-115D-45FB-AE5B-1A14C3A3669B";
inline constexpr char kHomePagePath[] = "/Html/HomePage/HomePageHtml/homepage.html";
inline constexpr char kLauncherPagePath[] = "launcherhtml/launcher_%s.html";
// The box of an installer program that could not start or work: the product's name.
inline constexpr wchar_t kInstallerNotStartedText[] = L"%s 安装程序无法启动，请稍后重试";
// The notice after a damaged local data file was moved aside and made again.
inline constexpr wchar_t kDatabaseRepairedText[] = L"本地数据文件已损坏，已重新建立。|损坏的文件已保留：%s";

// The download engine calls of the core: the process's BitTorrent engine by default.
struct DownloadEngineCalls {
  std::function<void(std::int64_t bytesPerSecond)> setDownloadSpeedLimit;
  std::function<void()> shutdown;
};
DownloadEngineCalls BitTorrentEngineCalls();

// What start-up may replace; the defaults are the process's own.
struct ClientCoreSetup {
  GameRegistry* registry = nullptr;  // GameRegistry::Instance() when null
  DownloadEngineCalls engine;        // BitTorrentEngineCalls() for empty calls
  webservices::NamedStopwatch::Clock clock;  // monotonic seconds when empty
  std::chrono::milliseconds monitorPeriod = ProcessMonitor::kDefaultPeriod;
  ProcessMonitor::ProcessNames processNames;  // the host's processes when empty
  // The id of this user's process running a game's program (file name) from the game's
  // folder (Windows path; any folder when empty), 0 when none; foundation::FindOwnProcess
  // when empty.
  std::function<std::uint32_t(const std::wstring& exeName, const std::wstring& folder)> findGameProcess;
  std::shared_ptr<win::SystemInformation> systemInformation;  // the host's when null
  // How often the start-mode tasks look whether Init has finished.
  std::chrono::milliseconds startWaitPeriod = std::chrono::seconds(2);
  IDownloadCentreWindows* centreWindows = nullptr;  // the download centre's windows
  // The longest fetch of a product's icon when it is added to the download centre.
  std::chrono::milliseconds iconFetchBound = std::chrono::seconds(5);
  // How long a running download may get no data before it is shown waiting for its source.
  std::chrono::milliseconds sourceStallBound = std::chrono::seconds(30);
};

class ClientCore {
 public:
  using UserRecord = webservices::ClientRequest::UserBasicDataResponse;

  explicit ClientCore(std::shared_ptr<foundation::PlinthorOptions> options,
                      ClientCoreSetup setup = {});
  ~ClientCore();
  ClientCore(const ClientCore&) = delete;
  ClientCore& operator=(const ClientCore&) = delete;

  // Main thread, inside start-up: task pool, local data, catalogue version, installed games,
  // tile pictures, download centre, queued tasks, system information, watcher callbacks. The
  // catalogue requests run on a worker while the thread serves its messages.
  void Init();
  // Releases the game management (stores the recent list and the tasks), writes the flagged
  // records, stops and destroys the task pool and shuts the download engine down. Requests
  // and reports still queued get kExitWait each; what is left is dropped (logged).
  void Shutdown();
  static constexpr std::chrono::milliseconds kExitWait{3000};

  // Keeps the window, sets the start page from the options, takes over the URL commands and
  // fetches the prerequisite records on a worker (the window does not wait for them).
  void AttachMainWindow(win::HWND window);
  // Creates the launcher when missing, gives it the tiles (null: none yet) and puts every
  // game of the recent list at the front in order; the pictures are cached on the request
  // worker, each game's WM_RECENT_GAMES_CHANGED follows its pictures.
  void SetupGameLauncher(IGameTiles* gameList);

  // Main thread. Type 0-3; other types do nothing. The record (a patch is asked for when
  // absent) is fetched on the request worker, which posts WM_DOWNLOAD_RECORD_READY; its
  // handler OnDownloadRecordReady does the rest. The icon is fetched after that, on a worker
  // of its own, within iconFetchBound.
  void AddToDownloadCentre(int id, int type);
  // Main thread: closes the download tips and, by the task's state, starts the download,
  // tells that it is in the centre already, or installs the finished package.
  void OnDownloadRecordReady(int id, int type);
  // AddDownload of the record on a task-start thread (it fetches the torrent; starts of
  // other products do not wait for it). A drive too small posts WM_DOWNLOAD_NO_SPACE, any
  // other failure WM_DOWNLOAD_NOT_STARTED to the main window; each failure is logged once.
  void StartGameDownload(const std::wstring& downloadFolder, const ProductInfo& record);
  // Main thread, the handler of WM_DOWNLOAD_NO_SPACE: "磁盘空间不足！".
  void OnDownloadNoSpace();
  // Main thread, the handler of WM_DOWNLOAD_NOT_STARTED: tells the person why.
  void OnDownloadNotStarted(int id, win::LPARAM cause);
  // Main thread, the handler of WM_INSTALLER_NOT_STARTED: tells the person, naming the product.
  void OnInstallerNotStarted(int id);
  // Once a second: progress of each downloading task, at most one finished task handled.
  void PollDownloads();
  // Main thread: install state and recent list, then the update check on the request
  // worker; its answer (WM_GAME_UPDATE_CHECKED) goes to OnGameUpdateChecked.
  void LaunchGame(GameInfo* game);
  // Main thread: offers the newer package, or starts and watches the game.
  void OnGameUpdateChecked(int id, bool newer);
  void RefreshInstalledGames();
  // The desktop launchers of installed games that have none (installed by a version that made
  // none), once, on the request worker.
  void PutMissingLaunchersLater();
  std::shared_ptr<DownloadTaskInfo> FindTaskOfGame(int id);
  int RecentGameIdAt(std::size_t n) const;
  GameInfo* RecentGameAt(std::size_t n);
  void RemoveFromRecentGames(int id);
  // Main thread, after an uninstall ended. When it removed the game (the RAR files removed, the
  // uninstaller ended with the game gone, the MSI product removed): off the recent list, and
  // its finished download task and the task's status folder go on the task-start worker, before
  // any later start of the game. A game still installed keeps everything.
  void OnUninstallEnded(int id, bool removed);
  // The engine's download limit from the settings: speedLimit x 1024 bytes per second when
  // the limit is on, none when it is off. A change is logged; the same limit again does nothing.
  void ApplyDownloadSpeedLimit();

  // After the user record was filled: user data, user id, IPC and the reports.
  void OnUserLogin();
  // Head picture, shop ids and the user's games on the request worker; the picture's image
  // text comes back by WM_USER_DATA_LOADED, right after the picture.
  void LoadUserData();
  // Main thread, the handler of WM_USER_DATA_LOADED: the head picture's image text goes into
  // the user record when it still belongs to the user it was loaded for.
  void OnUserDataLoaded();
  void ClearUserId();

  // The process watcher's callbacks (its thread).
  void OnGameProcessStarted(int id);
  void OnGameProcessExited(int id);

  // Play time: the game's clock restarts when it starts; when it ends, its whole minutes go
  // to the platform (through the report queue) while a user is signed in. Returns the minutes
  // counted.
  void OnGameStarted(int id);
  int OnGameExited(int id);

  // The user record; written on the main thread by the login callback.
  UserRecord& User() { return user_; }
  bool InitFinished() const { return start_->initFinished; }
  std::vector<int> InstalledIds() const;
  const std::shared_ptr<GameManagement>& Management() const { return management_; }
  const std::shared_ptr<GameLauncher>& Launcher() const { return launcher_; }
  const std::shared_ptr<UserGame>& UserGameIds() const { return userGame_; }
  const std::shared_ptr<DownloadCentre>& Centre() const { return downloadCentre_; }
  const std::shared_ptr<GameTracker>& Tracker() const { return tracker_; }
  const std::shared_ptr<ProcessMonitor>& Monitor() const { return processMonitor_; }
  const std::shared_ptr<foundation::TesselIpc>& Ipc() const { return ipc_; }
  const std::shared_ptr<foundation::PlinthorOptions>& Options() const { return options_; }
  const foundation::SystemInfo& SystemInformation() const { return systemInfo_; }
  GameRegistry& Registry() const { return registry_; }
  webservices::NamedStopwatch& Stopwatch() { return stopwatch_; }
  win::HWND MainWindow() const { return mainWindow_; }
  const std::string& StartPageUrl() const { return startPageUrl_; }
  int StartTab() const { return startTab_; }
  int StartGameId() const { return startGameId_; }

 private:
  void SetStartPage();
  void PostWhenInitFinished(std::vector<std::pair<win::UINT, int>> messages);
  void SetUrlCommandHandlers();
  // On a worker of its own: the records of the prerequisites the catalogue's games name.
  void FetchPrerequisiteRecords();
  // Main thread: asks the user before a download asked for from outside the client.
  bool ConfirmOutsideInstall(int id);
  void OnInstallCommand(const std::string& query);
  void OnRunGameCommand(const std::string& query);
  void OnViewGameCommand(const std::string& query);
  void OnUninstallCommand(const std::string& query);
  // The query's game id when the catalogue knows it; otherwise logs why the command is dropped.
  bool UrlCommandGameId(const char* command, const std::string& query, int& id);
  void UpdateCatalogue();
  // After Load moved a damaged database aside: finds the downloads again (paused), logs what was
  // refilled and tells the user once.
  void RefillRepairedDatabases();
  std::string SignedInPassword() const;
  void PostToMainWindow(win::UINT message, win::WPARAM wparam, win::LPARAM lparam);
  // Poll of one task with its downloader under the management lock: the poll result, or
  // kPollNotStarted for a task without a downloader or no longer in the management.
  // startNext is set when a failed transfer freed the download slot.
  int PollTask(const std::string& key, std::shared_ptr<DownloadTaskInfo>& task, bool& startNext);
  // StartNextQueuedTask on a start thread: the tick never fetches a torrent.
  void StartNextQueuedTaskLater();
  // Under the management lock: marks (and logs once) a running task that got no data for the
  // stall bound as waiting for its source, and clears the mark when data comes again.
  void WatchSource(const std::string& key, DownloadTaskInfo& task, IDownloader& downloader, int pollResult);
  void InstallFinishedTask(const std::shared_ptr<DownloadTaskInfo>& task);
  void StartGame(GameInfo& game);

  // Shared with the start-mode tasks, which may outlive a core that shut down early.
  struct StartState {
    std::atomic<bool> initFinished{false};
    std::atomic<bool> stopping{false};
  };

  UserRecord user_;
  std::shared_ptr<StartState> start_ = std::make_shared<StartState>();
  std::vector<int> installedIds_;
  GameRegistry& registry_;
  std::shared_ptr<GameManagement> management_;
  std::shared_ptr<GameLauncher> launcher_;
  std::shared_ptr<UserGame> userGame_;
  std::shared_ptr<DownloadCentre> downloadCentre_;
  std::shared_ptr<GameTracker> tracker_;
  win::HWND mainWindow_ = nullptr;
  std::shared_ptr<foundation::PlinthorOptions> options_;
  std::shared_ptr<ProcessMonitor> processMonitor_;
  std::function<std::uint32_t(const std::wstring&, const std::wstring&)> findGameProcess_;
  std::shared_ptr<foundation::TesselIpc> ipc_;
  OrvandelSupervisor supervisor_;
  foundation::SystemInfo systemInfo_;
  std::string startPageUrl_;
  int startTab_ = 0;
  int startGameId_ = 0;

  DownloadEngineCalls engine_;
  std::shared_ptr<win::SystemInformation> systemInformation_;
  std::chrono::milliseconds startWaitPeriod_;
  webservices::NamedStopwatch stopwatch_;
  IDownloadCentreWindows* centreWindows_;
  DownloadProgressLog progressLog_;  // main thread (PollDownloads)
  DownloadStallWatch stallWatch_;    // main thread (PollDownloads)
  mutable std::mutex installedMutex_;
  // The signed-in user's password digest, for the threads that report recent games: the
  // user record itself belongs to the main thread.
  mutable std::mutex signedInMutex_;
  std::string signedInPassword_;
  // Work whose answer comes back to the main window (record look-ups, update checks) and
  // reports nobody waits for (recent games, download logs): each in order on its own thread.
  std::shared_ptr<ReportQueue> requests_ = std::make_shared<ReportQueue>();
  // The icons of the products added to the download centre, beside their starts.
  std::shared_ptr<ReportQueue> pictures_ = std::make_shared<ReportQueue>();
  std::chrono::milliseconds iconFetchBound_;
  // The download tasks' starts, their failures, resuming and the speed limit; dropped (with
  // its hold on the management) when the core shuts down.
  std::unique_ptr<DownloadStarts> starts_;
  std::shared_ptr<ReportQueue> reports_ = std::make_shared<ReportQueue>();
  // The prerequisite records, fetched once the main window is attached.
  std::shared_ptr<ReportQueue> prerequisites_ = std::make_shared<ReportQueue>();
  // The newer packages found by the update checks, by game id, until the main thread asks;
  // shared with the checks, which may outlive the core.
  struct UpdateOffers {
    std::mutex mutex;
    std::map<int, PackageInfo> packages;
  };
  std::shared_ptr<UpdateOffers> updates_ = std::make_shared<UpdateOffers>();
  // The head picture loaded by LoadUserData, until the main thread takes it.
  struct LoadedUserData {
    std::mutex mutex;
    std::string userId;
    std::wstring headImage;
    bool ready = false;
  };
  std::shared_ptr<LoadedUserData> userData_ = std::make_shared<LoadedUserData>();
};

// Closes open download tips: up to three times, the tip window found by its class is sent
// WM_CLOSE_DOWNLOAD_TIP.
void CloseDownloadTips();

// The forwarded command line of a second instance: cbData / 2 UTF-16 units from lpData, up
// to the first NUL.
std::wstring CopyDataToWString(const win::COPYDATASTRUCT& copy);

}  // namespace games
