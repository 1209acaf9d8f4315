// The download engine at start-up: the BitTorrent engine, the downloader registry and the
// stored speed limit.
#pragma once

#include <filesystem>

#include "foundation/setting_store.h"
#include "platform/bt/settings.h"

namespace parvolo {

// The engine's network settings: the defaults, or, when the endpoint settings file names a
// "BitTorrentLocalAddress", that address only, with the hash table, local discovery and port
// mapping off.
bt::Settings BitTorrentNetworkSettings(const std::filesystem::path& settings_file);

// Starts the BitTorrent engine, creates the downloader registry and, when the download
// settings' limit is on, limits the engine to speedLimit x 1024 bytes per second. False when
// the engine did not start.
bool StartDownloadEngine(const foundation::DownloadSetting& download, const bt::Settings& network);

}  // namespace parvolo
