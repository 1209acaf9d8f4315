// The cloud save of one game's save folder: packing it into the local backup zip, uploading
// it, listing the backups kept for the user and game, downloading the newest and unpacking
// it over the save folder, and restoring the local backup. Each long operation runs on a
// detached worker of its own; the window polls state() and progress().
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "webservices/cloud_save_transfer.h"

namespace webservices {

enum CloudSaveState : int {
  kCloudSaveIdle = 0,
  kCloudSavePacking = 1,
  kCloudSaveUploadStarted = 2,
  kCloudSaveTransferring = 3,
  kCloudSaveRestoringLocal = 6,
  kCloudSaveUploadDone = 8,
  kCloudSaveCloudRestoreDone = 9,
  kCloudSaveLocalRestoreDone = 10,
  kCloudSaveUploadFailed = 11,
  kCloudSaveCloudRestoreFailed = 12,
  kCloudSaveLocalRestoreFailed = 13,
  kCloudSaveNothingToBackUp = 14,
};

// One backup on the server (reply keys UpFileAddress, AddTimes, FileMd5).
struct CloudBackupEntry {
  std::string url;
  std::string time;
  std::string md5;
};

struct BackupDataInfo {
  std::vector<CloudBackupEntry> remote;
  std::string localZipPath;
  std::string localBackupTime;
};

struct CloudSaveOptions {
  std::string list_url;    // DocumentListUrl
  std::string upload_url;  // DocumentUploadUrl
  CloudTransferLimits limits;
  // The backup worker's pause between packing and uploading.
  std::chrono::milliseconds pause_before_upload{1000};
  // Called on the worker's thread when a worker has ended (busy already false), with its
  // final state; it may run after the engine is gone.
  std::function<void(int final_state)> on_finished;
};

// The document endpoints and trusted authorities of <root>/services.json.
CloudSaveOptions LoadCloudSaveOptions();

class CloudSaveEngine {
 public:
  // base_folder (ANSI, ending in "\") holds the backup folder and receives downloads.
  CloudSaveEngine(int game_id, const std::string& user_id, const std::string& base_folder);
  CloudSaveEngine(int game_id, const std::string& user_id, const std::string& base_folder,
                  CloudSaveOptions options);
  // Cancels a running transfer; the worker ends on its own and keeps what it uses alive.
  ~CloudSaveEngine();
  CloudSaveEngine(const CloudSaveEngine&) = delete;
  CloudSaveEngine& operator=(const CloudSaveEngine&) = delete;

  // Each starts its worker and returns true, or returns false when a worker runs (or, for
  // StartRestore, when the remote list is empty). StartRestore always restores entry 0.
  bool StartBackup(const std::string& save_folder);
  bool StartRestore(std::size_t entry_index, const std::string& save_folder);
  bool StartLocalRestore(const std::string& save_folder);

  // Asks the server for the backups of this user and game; the list keeps the last entry
  // of the reply. True when the request succeeded.
  bool QueryBackupList();
  // Takes up the local backup zip when it exists.
  bool FindLocalBackup();
  // A snapshot of the backup information.
  std::shared_ptr<BackupDataInfo> GetBackupList() const;

  // Packs the save folder into the local backup zip; its path, or empty on failure (the
  // previous local backup then stays as it was).
  std::string ZipSaveFolder(const std::string& save_folder);
  // Uploads a zip and refreshes the list; true when the server took it.
  bool Upload(const std::string& zip_path);
  // base folder + "backup\" + game id + ".zip"; creates the backup folder when missing.
  std::string LocalBackupZipPath() const;

  int state() const;
  void set_state(int state);
  float progress() const;
  bool busy() const;
  int game_id() const;
  const std::string& user_id() const;
  const std::string& base_folder() const;

 private:
  struct Core;
  std::shared_ptr<Core> core_;
};

}  // namespace webservices
