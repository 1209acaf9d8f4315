// Starting the downloaded installer (after its checks) and starting the main program again.
#pragma once

#include <memory>
#include <string>

#include "updater/installer_check.h"
#include "updater/update_task_state.h"

namespace updater {

// On a detached thread: waits a second, then RunInstaller.
void RunInstallerLater(std::shared_ptr<UpdateTaskState> state, FinishedDownload download);

// Checks the installer and starts it from the update cache folder; posts
// WM_UPDATE_INSTALLER_STARTED when it started, else deletes it and posts WM_UPDATE_FAILED.
void RunInstaller(const std::shared_ptr<UpdateTaskState>& state, const FinishedDownload& download);

// Starts program folder + "Parvolo.exe" with " -su" in that folder; true when it started.
bool StartMainProgram();

}  // namespace updater
