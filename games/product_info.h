// The product records: a game, a patch, a runtime environment or a tools package.
#pragma once

#include <climits>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "games/product_types.h"
#include "platform/win/window_types.h"

namespace games {

// The one lock of the process under which every record a registry holds is read and written
// (GameRegistry::Lock() takes it). Work that waits (message boxes, network, installers) runs
// on a copy taken under it and writes back the fields it changes; see docs/threads.md.
std::unique_lock<std::recursive_mutex> LockRecords();

// What a person is told when the game asked for is already running.
inline constexpr wchar_t kGameAlreadyRunningText[] = L"游戏已在运行中";

// Why an uninstall could not be done, for the person.
inline constexpr wchar_t kNoUninstallerText[] = L"找不到游戏的卸载程序";
inline constexpr wchar_t kUninstallerNotStartedText[] = L"卸载程序无法启动，请稍后重试";
inline constexpr wchar_t kNoInstallRecordText[] = L"找不到游戏的安装记录";

// One picture of a record.
struct PictureInfo {
  std::wstring fileName;  // the file-name part of filePath
  std::wstring filePath;  // the local copy in the image cache folder
  std::string url;        // UTF-8; where it is fetched from
};

// What an uninstall request came to. Failed or refused, the record's state is as it was.
struct UninstallOutcome {
  enum Kind {
    kStarted,  // an uninstaller runs: WM_UNINSTALL_FINISHED tells its end
    kRemoved,  // removed at once (a RAR package)
    kFailed,   // nothing removed; `reason` says why, for the person
    kRunning,  // refused: the game is running
  };
  Kind kind = kFailed;
  std::wstring reason;
  // True when an uninstaller was started.
  explicit operator bool() const { return kind == kStarted; }
};

struct ProductInfo {
  int id = INT_MAX;  // INT_MAX when unset
  int productType = kProductGame;
  std::wstring gameName;
  std::string productName;  // UTF-8 English name: the product's folder under "Games\"
  std::string torrentUrl;   // a patch keeps its download URL here
  PictureInfo icon;
  PictureInfo shortcutIcon;
  std::wstring gameLauncherEXE;  // relative to the install folder
  std::wstring gameRealRunExe;   // the watched process
  std::wstring setupFile;        // relative to the download folder: productName\setup name
  std::wstring unSetupExePath;
  std::wstring installpath;  // ends in "\" when not empty
  std::wstring runParam;
  int locationSearchType = 0;  // 0 registry triple, 1 Uninstall key
  std::wstring searchString;
  int gameSize = 0;
  int gameSpace = 0;
  bool needsSave = false;  // filled from the catalogue: written back
  int status = kStatusNotInstalled;
  int installType = kInstallOwnSetup;

  // The picture's local copy in the image cache folder. Without refresh an existing copy
  // is used; otherwise (or when there is none) it is downloaded. filePath and fileName are
  // set either way; true when the copy exists afterwards.
  bool CachePicture(PictureInfo& picture, bool refresh);
  // Fetches the picture's url into its cache file; true on success.
  bool DownloadPicture(const PictureInfo& picture);

  // Where the product is installed, from the registry ("\" appended); "" when not found.
  std::wstring InstallFolder() const;
  // installpath from InstallFolder; status 1 when that folder exists, else a status of 1
  // becomes 0. On a registry's record the caller holds the record lock.
  void RefreshInstallState();
  // installpath from a folder the registry gave ("\" appended), status as above.
  void SetInstallFolder(std::wstring folder);
  // RefreshInstallState, then status 1, 2 or 5 (the same lock rule).
  bool IsInstalled();
  // RefreshInstallState of a registry's record: the lookups run on a copy without the
  // record lock, the result is applied under it.
  void UpdateInstallState();
  // Status 5, or this user runs the launcher or the watched program from the install folder.
  // Reads the registry and the process list: call it on a copy, without the record lock.
  bool IsRunning() const;

  // installpath + relative when relative is a safe relative path (no drive, root or ".."),
  // "" otherwise: how a launcher, executable or settings program becomes a path.
  std::wstring InstalledFile(const std::wstring& relative) const;
  // The package or setup program in the download folder; "" when setupFile is unsafe.
  std::wstring SetupFileIn(const std::wstring& download_folder) const;
  // The product's own folder below games_folder (the English name as one folder name); ""
  // when the English name is not a safe folder name.
  std::wstring ProductFolderIn(const std::wstring& games_folder) const;

  // Starts the installer of the package in download_folder (own setup program, Caskel.exe
  // for RAR, Tarrow.exe for MSI); its end is reported to owner with WM_INSTALL_FINISHED.
  // False when the package is missing or a catalogue field would put a path outside its
  // folder (nothing started, status 0). An installer that cannot start leaves status 0, a log
  // line and WM_INSTALLER_NOT_STARTED (id, Windows error) posted to owner.
  bool Install(const std::wstring& download_folder, win::HWND owner);
  // After the installer: status 1 when the install folder is found, else 0; sends
  // WM_INSTALL_FINISHED (id, 1 or 0). True when installed. Not installed and an exit code
  // other than 0: a log line with it; from Caskel or Tarrow (which end with 0 whenever they
  // got to work) WM_INSTALLER_NOT_STARTED (id, exit code) is posted to owner as well.
  bool OnInstallerExited(win::HWND owner, std::optional<int> exit_code = std::nullopt);

  // By installType: own uninstaller, RAR files, MSI product; refused while the game runs
  // (IsRunning). Status 0 once an uninstaller started or the files went; a failure leaves
  // the status as it was. Converts to true when an uninstaller was started (RAR: never).
  UninstallOutcome Uninstall(win::HWND owner);
  UninstallOutcome UninstallWithSetup(win::HWND owner);
  UninstallOutcome UninstallRarPackage();
  UninstallOutcome UninstallMsiPackage(win::HWND owner);
  // After the uninstaller: status 0 and WM_UNINSTALL_FINISHED (id, 0) when the install
  // folder is found but no longer exists; otherwise status 1 and (id, 1). True when still
  // installed. Logs the outcome: the uninstaller's exit code (a failure when not 0) and what is
  // left of the folder.
  bool OnUninstallerExited(win::HWND owner, std::optional<int> exit_code = std::nullopt);
  // The product code that Tarrow's installation of this game recorded from its package
  // (empty when none is recorded); not the "GUID" value of the game's key.
  std::wstring RecordedProductCode() const;
};

struct GameInfo : ProductInfo {
  std::wstring gameType;
  int launchType = 1;  // 1 or 2 start gameLauncherEXE, 4 open launchPageUrl
  std::string launchPageUrl;
  PictureInfo background;
  PictureInfo cover;
  int maskColorID = 0;
  std::wstring maskImage;
  std::wstring reserved9;
  std::wstring configExePath;
  int reserved25 = 0;
  std::string savedataFolder;  // ANSI
  int uploadAuthority = 0;
  int reserved28 = 0;
  std::vector<int> runEnvironments;
  std::string compatibilityModeReg;

  // Sets savedataFolder from the kind of base folder and a sub-folder (UTF-8): 0 nothing,
  // 1 Documents, 2 the user profile, 3 and 4 the roaming application data, 5 installpath;
  // the install state is refreshed first. A sub-folder that is not a safe relative path
  // sets nothing.
  void ResolveSaveDataFolder(int kind, const std::string& sub_folder);
  // The same without refreshing the install state first.
  void ApplySaveDataFolder(int kind, const std::string& sub_folder);
  // The save-data folder to read and write (ANSI): savedataFolder, or, when that is relative
  // (a folder below installpath resolved while the game was not installed yet), that folder
  // below installpath; empty when it is relative and the game has no install folder or the
  // folder would lead out of it.
  std::string SaveDataFolderPath() const;

  // Starts gameLauncherEXE in the install folder (see the source for the questions asked).
  // A copy of it that this user runs from the install folder refuses the start: logged and,
  // unless silent, told with kGameAlreadyRunningText.
  // Runs on the main thread: it may show modal boxes over owner.
  void Launch(win::HWND owner, bool silent);
  // Lets the user choose the executable (ChooseGameExecutable); a choice sets installpath,
  // gameLauncherEXE and status 1. True when one was chosen.
  bool LocateExecutable();
  // Opens the settings program installpath + configExePath when it exists.
  bool RunConfigTool();
};

// RefreshInstallState of every product, their install folders read a few hundred to a
// registry pass.
void RefreshInstallStates(const std::vector<ProductInfo*>& products);

struct PackageInfo : ProductInfo {
  PackageInfo() { productType = kProductPatch; }
  std::string version;
};

}  // namespace games
