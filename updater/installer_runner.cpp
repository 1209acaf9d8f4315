/*
 * Runs a downloaded installer only after CheckDownloadedInstaller accepts it, and reports the
 * outcome by posting to state->dialog. The dialog ends on WM_UPDATE_INSTALLER_STARTED and starts
 * the main program on WM_UPDATE_FAILED. StartMainProgram relaunches the main program directly.
 */
#include "updater/installer_runner.h"

#include <glog/logging.h>

#include <chrono>
#include <system_error>
#include <thread>

#include "foundation/program_paths.h"
#include "foundation/text_conversions.h"
#include "foundation/thread_guard.h"
#include "platform/win/message_queue.h"
#include "platform/win/paths.h"
#include "platform/win/process.h"
#include "updater/update_cache.h"
#include "updater/update_messages.h"

namespace updater {

void RunInstallerLater(std::shared_ptr<UpdateTaskState> state, FinishedDownload download) {
  // The thread shares ownership of the state, so the state outlives the dialog while the thread
  // runs; the app checks that count before it tears down.
  std::thread([state = std::move(state), download = std::move(download)] {
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    // When RunCaught does not report true, the dialog still gets WM_UPDATE_FAILED, so it never
    // waits for an installer that did not start.
    if (foundation::RunCaught("installer runner", [&] { RunInstaller(state, download); })) return;
    // Refused as any installer that fails its checks.
    DeleteDownload(download);
    win::PostMessageW(state->dialog, WM_UPDATE_FAILED, 0, 0);
  }).detach();
}

void RunInstaller(const std::shared_ptr<UpdateTaskState>& state, const FinishedDownload& download) {
  const std::string refused = CheckDownloadedInstaller(download, state->info.version);
  if (!refused.empty()) {
    LOG(ERROR) << "the installer is refused and deleted: " << refused;
    // The refused file and its partial file are removed before the dialog is told.
    DeleteDownload(download);
    win::PostMessageW(state->dialog, WM_UPDATE_FAILED, 0, 0);
    return;
  }
  // A downloaded file is not executable until it has passed its checks.
  std::error_code ec;
  // Adds execute bits to the existing permissions. Any error goes into ec, and the start is tried
  // either way.
  std::filesystem::permissions(download.file,
                               std::filesystem::perms::owner_exec | std::filesystem::perms::group_exec,
                               std::filesystem::perm_options::add, ec);
  const std::wstring folder = GetUpdateCacheFolder();
  const std::wstring file = win::ToWindowsPath(download.file);
  // The installer runs with no arguments, with the update cache folder as its working directory.
  const int result = win::ShellExecute(L"open", file, L"", folder, win::SW_SHOWNORMAL);
  // ShellExecute reports success with a value above 32; a value of 32 or less is an error code,
  // and it is logged.
  if (result > 32) {
    LOG(INFO) << "the installer started: " << foundation::WideToUtf8(file);
    win::PostMessageW(state->dialog, WM_UPDATE_INSTALLER_STARTED, 0, 0);
  } else {
    LOG(ERROR) << "the installer could not be started (" << result << "): " << foundation::WideToUtf8(file);
    win::PostMessageW(state->dialog, WM_UPDATE_FAILED, 0, 0);
  }
}

bool StartMainProgram() {
  const std::wstring folder = foundation::GetProgramFolderW();
  // The main program is relaunched from its own folder, which is also its working directory, with
  // the -su argument.
  const int result = win::ShellExecute(L"open", folder + L"Parvolo.exe", L" -su", folder, win::SW_SHOWNORMAL);
  if (result > 32) {
    LOG(INFO) << "the main program started again with -su";
    return true;
  }
  LOG(ERROR) << "the main program could not be started (" << result << ") from " << foundation::WideToUtf8(folder);
  return false;
}

}  // namespace updater
