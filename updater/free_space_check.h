// Whether the drive of the update cache folder can hold the rest of the installer.
#pragma once

#include <string>

#include "platform/httpdl/downloader.h"

namespace updater {

// Waits while the download runs and its size is unknown; then empty when the drive that
// holds `folder` (a Windows path) has room for the bytes still to come, else why not. A
// download that ended or whose size stays unknown passes.
std::string CheckFreeSpaceFor(const httpdl::Downloader& downloader, const std::wstring& folder);

}  // namespace updater
