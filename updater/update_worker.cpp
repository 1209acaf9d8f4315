/*
 * Runs the update check on a detached thread and ends every path with exactly one sent message:
 * not needed, failed or downloading. Once a newer client is found, the version message goes out
 * before the source, download and space checks. The shared UpdateTaskState carries the version
 * text and the downloader to the dialog, and the lambda's copy of the shared pointer keeps it
 * alive until the worker returns.
 */
#include "updater/update_worker.h"

#include <glog/logging.h>

#include <thread>

#include "foundation/detached_thread.h"
#include "foundation/file_helpers.h"
#include "foundation/program_paths.h"
#include "foundation/text_conversions.h"
#include "platform/win/message_queue.h"
#include "platform/win/paths.h"
#include "updater/free_space_check.h"
#include "updater/installer_source.h"
#include "updater/update_cache.h"
#include "updater/update_download.h"
#include "updater/update_messages.h"

namespace updater {

void StartUpdateWorker(std::shared_ptr<UpdateTaskState> state) {
  foundation::StartDetached("update worker", [state = std::move(state)] { UpdateWorker(state); });
}

void UpdateWorker(const std::shared_ptr<UpdateTaskState>& state) {
  webservices::NewClientInfo info;
  if (!info.IsNewerThanFile(foundation::GetProgramFileName(true))) {
    LOG(INFO) << "no newer client: found=" << info.found << " version=" << foundation::WideToUtf8(info.version);
    win::SendMessageW(state->dialog, WM_UPDATE_NOT_NEEDED, 0, 0);
    return;
  }
  LOG(INFO) << "newer client offered: " << foundation::WideToUtf8(info.version) << " at " << info.downloadUrl;

  const std::string cache_folder = foundation::WideToAnsi(GetUpdateCacheFolder());
  // What an earlier run left goes, except this download's partial file and resume record.
  if (const auto host = win::ToHostPath(GetUpdateCacheFolder())) ClearUpdateCacheFor(*host, info.downloadUrl);

  // This is copied into the shared state before sending because wParam points at
  // state->info.version, which stays valid for the whole send.
  state->info = info;
  win::SendMessageW(state->dialog, WM_UPDATE_VERSION, reinterpret_cast<win::WPARAM>(state->info.version.c_str()), 0);

  // The installer runs as this user: it must come from one of the platform's own hosts.
  const auto endpoints = webservices::LoadServiceEndpoints(state->settings_file);
  const std::string refused =
      CheckInstallerSource(info.downloadUrl, endpoints.value_or(webservices::ServiceEndpoints{}));
  if (!refused.empty()) {
    LOG(ERROR) << "the installer is not downloaded: " << refused;
    win::SendMessageW(state->dialog, WM_UPDATE_FAILED, 0, 0);
    return;
  }
  // The folder is created before the downloader is built, since a fresh download saves into it.
  foundation::CreateDirectories(GetUpdateCacheFolder());
  state->downloader = StartUpdateDownload(info.downloadUrl, cache_folder, UpdateDownloadLimits(state->settings_file));
  if (state->downloader == nullptr) {
    LOG(ERROR) << "the installer download could not be started: " << info.downloadUrl;
    win::SendMessageW(state->dialog, WM_UPDATE_FAILED, 0, 0);
    return;
  }
  const std::string no_room = CheckFreeSpaceFor(*state->downloader, GetUpdateCacheFolder());
  if (!no_room.empty()) {
    LOG(ERROR) << "the installer download is given up: " << no_room;
    // The downloader is released with kReleaseDeleteAll and then reset, so the dialog finds no
    // downloader in the state after the failure message.
    state->downloader->Release(httpdl::kReleaseDeleteAll);
    state->downloader.reset();
    win::SendMessageW(state->dialog, WM_UPDATE_FAILED, 0, 0);
    return;
  }
  win::SendMessageW(state->dialog, WM_UPDATE_DOWNLOADING, 0, 0);
}

}  // namespace updater
