// The user's settings, backed by the private-profile file setting.ini: the account last used
// for logging in, the window behaviour, downloads and updates. Each section has a loader and
// a saver; a saver writes only the keys whose value changed. The password digest is stored
// protected for the current user, never in the clear.
//
// Worker threads read copies of the sections while the window thread saves.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <shared_mutex>
#include <string>

#include "foundation/download_drives.h"

namespace foundation {

struct AccountSetting {
  std::wstring userName;
  std::wstring passWord;  // the password digest; protected only in the file
  bool isRemeberMe = false;
  bool isAutoLogin = false;
  bool operator==(const AccountSetting&) const = default;
};

struct BasicSetting {
  int cliclCloseButton = 1;  // 1 ends the program, 2 hides the window to the tray
  int runGame = 0;           // 2 hides the main window while a game runs
  bool isAutoRun = false;
  bool operator==(const BasicSetting&) const = default;
};

struct DownloadSetting {
  std::wstring downloadPath;
  std::wstring installPath;
  int speedLimit = 0;   // KB per second; 0 is no limit
  int uploadLimit = 0;  // KB per second
  int reserved = 1;     // carried with the section, never stored
  bool isSpeedLimit = false;
  bool isUploadLimit = false;
  bool isDetele = false;
  int downloadMode = 0;
  bool operator==(const DownloadSetting&) const = default;
};

struct UpdateSetting {
  int updateAction = 0;
  bool operator==(const UpdateSetting&) const = default;
};

// "true" or "false".
std::wstring BoolToText(bool value);

// The download engine's limit in bytes per second for these settings; 0 (no limit) unless
// the limit is on and positive.
std::int64_t DownloadSpeedLimitBytes(const DownloadSetting& download);

class SettingStore {
 public:
  using DriveReader = std::function<DriveSnapshot()>;

  // The process-wide store over <user data folder>\setting.ini, made on first use.
  static SettingStore& Instance();

  // A store over `file_path` (a Windows path) with the constructed values.
  explicit SettingStore(std::wstring file_path, DriveReader drives = ReadLogicalDrives);
  SettingStore(const SettingStore&) = delete;
  SettingStore& operator=(const SettingStore&) = delete;

  // Writes the current values when the file does not exist or is damaged (kept aside then,
  // with a log line); true when it wrote them all.
  bool CreateDefaultFile();

  void LoadAccount();
  void LoadBasic();
  void LoadDownload();
  void LoadUpdate();

  // Each writes the keys that differ from the store's values, then takes the whole record.
  void SaveAccount(const AccountSetting& account);
  void SaveBasic(const BasicSetting& basic);
  void SaveDownload(const DownloadSetting& download);
  void SaveUpdate(const UpdateSetting& update);

  // The stored downloadPath, or a "VTGameFile\" folder on the best fixed drive (created when
  // missing). Ends with "\" unless taken as stored.
  std::wstring DefaultDownloadPath() const;

  // Copies of the current sections, safe on any thread.
  AccountSetting Account() const;
  BasicSetting Basic() const;
  DownloadSetting Download() const;
  UpdateSetting Update() const;

  const std::wstring& file_path() const { return file_path_; }

 private:
  std::wstring Read(const wchar_t* section, const wchar_t* key, const wchar_t* fallback) const;
  bool Write(const wchar_t* section, const wchar_t* key, const std::wstring& value) const;
  bool WritePassword(const std::wstring& password) const;

  const std::wstring file_path_;
  const DriveReader drives_;

  std::mutex writer_lock_;  // one loader or saver at a time
  mutable std::shared_mutex data_lock_;
  AccountSetting account_;
  BasicSetting basic_;
  DownloadSetting download_;
  UpdateSetting update_;
  bool password_in_clear_ = false;  // the file holds an older, unprotected passWord
};

}  // namespace foundation
