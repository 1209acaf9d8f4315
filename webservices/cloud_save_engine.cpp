/*
 * Runs one game's cloud save: packing the save folder into a local zip, uploading it, listing the
 * server's backups, and restoring from the server or the local zip. The engine holds a shared
 * Core, and each Start method hands a copy of that pointer to a detached worker, so the worker can
 * outlive the engine. busy admits one worker at a time: a Start method claims it with an atomic
 * exchange, and only Finish clears it. state and progress are atomics the window polls, while the
 * backup information sits behind info_mutex. Destroying the engine sets cancelled, which the
 * progress callback passes to the running transfer.
 */
#include "webservices/cloud_save_engine.h"

#include <atomic>
#include <mutex>
#include <optional>
#include <thread>

#include "foundation/detached_thread.h"
#include "foundation/file_helpers.h"
#include "foundation/safe_sprintf.h"
#include "foundation/string_helpers.h"
#include "foundation/text_conversions.h"
#include "foundation/zip_archive.h"
#include "platform/win/file_system.h"
#include "webservices/client_request.h"
#include "webservices/cloud_save_files.h"
#include "webservices/reply_reader.h"
#include "webservices/service_endpoints.h"
#include "webservices/service_settings.h"

namespace webservices {

// Everything a worker uses: shared by the engine and its running worker, so that the
// engine may go while a worker runs.
struct CloudSaveEngine::Core {
  Core(int game_id, std::string user_id, std::string base_folder, CloudSaveOptions options)
      : game_id(game_id),
        user_id(std::move(user_id)),
        base_folder(std::move(base_folder)),
        options(std::move(options)) {}

  const int game_id;
  const std::string user_id;
  const std::string base_folder;
  const CloudSaveOptions options;
  // Holds CloudSaveState values written by the workers, though set_state may store any int.
  std::atomic<int> state{kCloudSaveIdle};
  std::atomic<float> progress{0.0f};
  std::atomic<bool> busy{false};
  // Set only by the engine's destructor and read only by the progress callback.
  std::atomic<bool> cancelled{false};
  mutable std::mutex info_mutex;
  // Filled by ZipSaveFolder, FindLocalBackup and the list query, and read by the restores and
  // GetBackupList.
  BackupDataInfo info;

  std::string LocalBackupZipPath() const;
  std::string ZipSaveFolder(const std::string& save_folder);
  bool Upload(const std::string& zip_path);
  bool QueryBackupList();
  bool FindLocalBackup();

  void RunBackup(const std::string& save_folder);
  void RunRestore(const std::string& save_folder);
  void RunLocalRestore(const std::string& save_folder);
  void Finish();

  // The progress callback of a transfer: shows every fraction above 0 and stops the
  // transfer once the engine is gone.
  TransferProgress ProgressReporter() {
    // Capturing the raw pointer is enough here, because the worker that runs the transfer holds a
    // shared copy of Core. A report of 0 leaves state and progress as they were.
    return [this](float fraction) {
      if (fraction > 0.0f) {
        progress = fraction;
        state = kCloudSaveTransferring;
      }
      return !cancelled.load();
    };
  }
};

namespace {

bool IsExistingFolder(const std::string& ansi_path) {
  // The engine keeps ANSI paths, so each one is widened for the platform calls.
  return win::IsExistingFolder(foundation::AnsiToWide(ansi_path));
}

}  // namespace

CloudSaveOptions LoadCloudSaveOptions() {
  CloudSaveOptions options;
  const std::optional<ServiceEndpoints> endpoints =
      LoadServiceEndpoints(DefaultServiceEndpointsPath());
  // Without the endpoints file the options keep empty URLs and default limits.
  if (!endpoints) return options;
  options.list_url = endpoints->Url(kDocumentListUrl);
  options.upload_url = endpoints->Url(kDocumentUploadUrl);
  options.limits.trusted_ca_file = endpoints->trusted_ca_file;
  return options;
}

std::string CloudSaveEngine::Core::LocalBackupZipPath() const {
  // For example, base folder "C:\saves\" and game 42 give "C:\saves\backup\42.zip".
  const std::string folder = base_folder + "backup\\";
  foundation::EnsureFolder(folder);
  return folder + std::to_string(game_id) + ".zip";
}

std::string CloudSaveEngine::Core::ZipSaveFolder(const std::string& save_folder) {
  // A missing folder returns before state changes, so RunBackup reports nothing to back up instead
  // of packing.
  if (!IsExistingFolder(save_folder)) return {};
  state = kCloudSavePacking;
  const std::string path = LocalBackupZipPath();
  // The zip is written over the previous local backup; on failure info keeps its old path and
  // time.
  if (!foundation::ZipFolder(foundation::AnsiToWide(save_folder), foundation::AnsiToWide(path)))
    return {};
  const std::string time = FileLastWriteTimeText(path);
  std::lock_guard lock(info_mutex);
  info.localZipPath = path;
  info.localBackupTime = time;
  return path;
}

bool CloudSaveEngine::Core::Upload(const std::string& zip_path) {
  // The size first: nothing is read or sent for a backup that is too large.
  if (!foundation::FileExists(foundation::AnsiToWide(zip_path)) || !IsUploadableSize(zip_path)) {
    state = kCloudSaveUploadFailed;
    return false;
  }
  const FormFields fields = {
      {"Userid", user_id},
      {"Gameid", std::to_string(game_id)},
      {"fileMd5", FileMd5Hex(zip_path)},
  };
  // The file's MD5 travels with it, and the restore checks the download against the MD5 the list
  // gives back.
  const std::string reply =
      PostMultipartFile(options.upload_url, zip_path, fields, ProgressReporter(), options.limits);
  // The list is refreshed before state changes, so a window that sees the final state already
  // finds the new list.
  QueryBackupList();
  // This searches the reply text rather than parsing it: {"Code":"1"} is accepted, but {"Code":1}
  // is not.
  const bool taken = !reply.empty() && reply.find("\"Code\":\"1\"") != std::string::npos;
  state = taken ? kCloudSaveUploadDone : kCloudSaveUploadFailed;
  return taken;
}

bool CloudSaveEngine::Core::QueryBackupList() {
  const std::string body =
      foundation::SafeSprintf("data={\"u\":\"%s\",\"g\":\"%d\"}", user_id, game_id);
  const ClientRequest::SuccessHandler on_success = [this](const Json::Value& data) {
    // Data that is not an array still counts as success and leaves the list unchanged.
    if (!data.isArray()) return ClientRequest::ResponseResult::Success;
    for (Json::ArrayIndex i = 0; i < data.size(); ++i) {
      const Json::Value& element = data[i];
      CloudBackupEntry entry{ReadText(element, "UpFileAddress"), ReadText(element, "AddTimes"),
                             ReadText(element, "FileMd5")};
      std::lock_guard lock(info_mutex);
      info.remote.clear();
      info.remote.push_back(std::move(entry));
    }
    return ClientRequest::ResponseResult::Success;
  };
  // The result is true only when the success handler ran, since error and failure give 0 and -1.
  return ClientRequest::Request(options.list_url.c_str(), body.c_str(), "Code", "Data", 1,
                                on_success, &ClientRequest::DefaultError,
                                &ClientRequest::DefaultFailure) == 1;
}

bool CloudSaveEngine::Core::FindLocalBackup() {
  const std::string path = LocalBackupZipPath();
  // The zip must exist and its time must be readable; otherwise info is left untouched.
  if (!foundation::FileExists(foundation::AnsiToWide(path))) return false;
  const std::string time = FileLastWriteTimeText(path);
  if (time.empty()) return false;
  std::lock_guard lock(info_mutex);
  info.localBackupTime = time;
  info.localZipPath = path;
  return true;
}

void CloudSaveEngine::Core::Finish() {
  // state is read before busy is cleared, so a new worker started from the callback cannot change
  // the value that is reported.
  const int final_state = state;
  busy = false;
  if (options.on_finished) options.on_finished(final_state);
}

void CloudSaveEngine::Core::RunBackup(const std::string& save_folder) {
  const std::string zip = ZipSaveFolder(save_folder);
  // The pause also happens when packing failed.
  std::this_thread::sleep_for(options.pause_before_upload);
  if (!zip.empty()) {
    state = kCloudSaveUploadStarted;
    Upload(zip);
  } else {
    state = kCloudSaveNothingToBackUp;
  }
  progress = 0.0f;
  Finish();
}

void CloudSaveEngine::Core::RunRestore(const std::string& save_folder) {
  // The entry is copied under the lock, so a list refresh during the download cannot change the
  // entry in use.
  auto restore = [&]() {
    std::optional<CloudBackupEntry> entry;
    {
      std::lock_guard lock(info_mutex);
      if (!info.remote.empty()) entry = info.remote.front();
    }
    if (!entry) return false;
    // The server's name for the file must stay a plain name inside the base folder.
    const std::string name = foundation::FileNameFromPath(entry->url);
    if (!IsPlainFileName(name) || !foundation::EnsureFolder(base_folder)) return false;
    const std::string target = base_folder + name;
    if (!DownloadToFile(ProgressReporter(), entry->url, target, options.limits)) return false;
    if (FileMd5Hex(target) != entry->md5) return false;
    // The current saves are first packed into the local backup zip; if packing fails, nothing is
    // unpacked over them.
    if (IsExistingFolder(save_folder)) {
      if (ZipSaveFolder(save_folder).empty()) return false;
    } else if (!foundation::EnsureFolder(save_folder)) {
      return false;
    }
    return UnzipIntoParent(target, save_folder);
  };
  if (restore()) {
    state = kCloudSaveCloudRestoreDone;
  } else {
    state = kCloudSaveCloudRestoreFailed;
    // Only a failure resets progress; a successful restore keeps the last fraction.
    progress = 0.0f;
  }
  Finish();
}

void CloudSaveEngine::Core::RunLocalRestore(const std::string& save_folder) {
  state = kCloudSaveRestoringLocal;
  std::string zip;
  {
    std::lock_guard lock(info_mutex);
    zip = info.localZipPath;
  }
  // A path recorded earlier is used first; otherwise the backup folder is searched.
  if (zip.empty() && FindLocalBackup()) {
    std::lock_guard lock(info_mutex);
    zip = info.localZipPath;
  }
  // Without a zip, the save folder is left untouched and the state becomes failed.
  const bool restored = !zip.empty() && UnzipIntoParent(zip, save_folder);
  state = restored ? kCloudSaveLocalRestoreDone : kCloudSaveLocalRestoreFailed;
  Finish();
}

CloudSaveEngine::CloudSaveEngine(int game_id, const std::string& user_id,
                                 const std::string& base_folder)
    : CloudSaveEngine(game_id, user_id, base_folder, LoadCloudSaveOptions()) {}

CloudSaveEngine::CloudSaveEngine(int game_id, const std::string& user_id,
                                 const std::string& base_folder, CloudSaveOptions options)
    : core_(std::make_shared<Core>(game_id, user_id, base_folder, std::move(options))) {}

// The worker is not joined, and a later on_finished may still run.
CloudSaveEngine::~CloudSaveEngine() { core_->cancelled = true; }

bool CloudSaveEngine::StartBackup(const std::string& save_folder) {
  if (core_->busy.exchange(true)) return false;
  // The lambda copies the shared pointer and the folder text, which is what keeps them alive after
  // the engine is gone.
  foundation::StartDetached("cloud save backup", [core = core_, save_folder] { core->RunBackup(save_folder); });
  return true;
}

bool CloudSaveEngine::StartRestore(std::size_t /*entry_index*/, const std::string& save_folder) {
  {
    std::lock_guard lock(core_->info_mutex);
    // The list is checked before busy is claimed, so an empty list never leaves busy set.
    if (core_->info.remote.empty()) return false;
  }
  if (core_->busy.exchange(true)) return false;
  foundation::StartDetached("cloud save restore", [core = core_, save_folder] { core->RunRestore(save_folder); });
  return true;
}

bool CloudSaveEngine::StartLocalRestore(const std::string& save_folder) {
  if (core_->busy.exchange(true)) return false;
  foundation::StartDetached("cloud save local restore", [core = core_, save_folder] { core->RunLocalRestore(save_folder); });
  return true;
}

bool CloudSaveEngine::QueryBackupList() { return core_->QueryBackupList(); }

bool CloudSaveEngine::FindLocalBackup() { return core_->FindLocalBackup(); }

std::shared_ptr<BackupDataInfo> CloudSaveEngine::GetBackupList() const {
  std::lock_guard lock(core_->info_mutex);
  // The copy is taken under the lock, so the caller holds a snapshot that later worker writes do
  // not change.
  return std::make_shared<BackupDataInfo>(core_->info);
}

std::string CloudSaveEngine::ZipSaveFolder(const std::string& save_folder) {
  return core_->ZipSaveFolder(save_folder);
}

bool CloudSaveEngine::Upload(const std::string& zip_path) { return core_->Upload(zip_path); }

std::string CloudSaveEngine::LocalBackupZipPath() const { return core_->LocalBackupZipPath(); }

int CloudSaveEngine::state() const { return core_->state; }

// A running worker may overwrite this value on its next step.
void CloudSaveEngine::set_state(int state) { core_->state = state; }

float CloudSaveEngine::progress() const { return core_->progress; }

bool CloudSaveEngine::busy() const { return core_->busy; }

int CloudSaveEngine::game_id() const { return core_->game_id; }

const std::string& CloudSaveEngine::user_id() const { return core_->user_id; }

const std::string& CloudSaveEngine::base_folder() const { return core_->base_folder; }

}  // namespace webservices
