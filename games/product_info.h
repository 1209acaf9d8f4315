// The product records: a game, a patch, a runtime environment or a tools package.
#pragma once

#include <climits>
#include <string>
#include <vector>

#include "games/product_types.h"

namespace games {

// One picture of a record.
struct PictureInfo {
  std::wstring fileName;  // the file-name part of filePath
  std::wstring filePath;  // the local copy in the image cache folder
  std::string url;        // UTF-8; where it is fetched from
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
  // becomes 0.
  void RefreshInstallState();
  // RefreshInstallState, then status 1, 2 or 5.
  bool IsInstalled();

  // installpath + relative when relative is a safe relative path (no drive, root or ".."),
  // "" otherwise: how a launcher, executable or settings program becomes a path.
  std::wstring InstalledFile(const std::wstring& relative) const;
  // The package or setup program in the download folder; "" when setupFile is unsafe.
  std::wstring SetupFileIn(const std::wstring& download_folder) const;
  // The product's own folder below games_folder (the English name as one folder name); ""
  // when the English name is not a safe folder name.
  std::wstring ProductFolderIn(const std::wstring& games_folder) const;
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
};

struct PackageInfo : ProductInfo {
  PackageInfo() { productType = kProductPatch; }
  std::string version;
};

}  // namespace games
