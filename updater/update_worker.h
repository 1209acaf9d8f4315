// The update thread: asks the client-version service, and when a newer version is offered
// starts the download of its installer. It reaches the dialog only by sent messages.
#pragma once

#include <memory>

#include "updater/update_task_state.h"

namespace updater {

// Runs UpdateWorker on a detached thread.
void StartUpdateWorker(std::shared_ptr<UpdateTaskState> state);

void UpdateWorker(const std::shared_ptr<UpdateTaskState>& state);

}  // namespace updater
