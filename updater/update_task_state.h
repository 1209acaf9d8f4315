// What the dialog, the update worker and the installer thread share. Held by shared_ptr, so
// it outlives whichever of them ends last.
#pragma once

#include <filesystem>
#include <memory>

#include "platform/httpdl/downloader.h"
#include "platform/win/window_types.h"
#include "webservices/client_version.h"

namespace updater {

struct UpdateTaskState {
  // Written by the worker before WM_UPDATE_DOWNLOADING; afterwards the dialog's alone.
  std::unique_ptr<httpdl::Downloader> downloader;
  win::HWND dialog = nullptr;
  // The dialog's alone.
  bool download_finished = false;
  // Written by the worker before WM_UPDATE_VERSION.
  webservices::NewClientInfo info;
  // Where the download limits come from (the endpoint settings file).
  std::filesystem::path settings_file;
};

}  // namespace updater
