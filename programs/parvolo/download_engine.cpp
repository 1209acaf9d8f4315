/*
 * Builds the BitTorrent network settings from the endpoint settings file, then starts the engine
 * and applies the stored download speed limit to it.
 */
#include "programs/parvolo/download_engine.h"

#include "games/bit_torrent_engine.h"
#include "games/downloader_registry.h"
#include "platform/bt/engine.h"
#include "webservices/service_endpoints.h"

namespace parvolo {

bt::Settings BitTorrentNetworkSettings(const std::filesystem::path& settings_file) {
  const auto settings = webservices::LoadServiceEndpoints(settings_file);
  // An unreadable file, or one without a local address, gives the default settings.
  if (!settings || !settings->bittorrent_local_address) return bt::Settings();
  return bt::LoopbackSettings(*settings->bittorrent_local_address);
}

bool StartDownloadEngine(const foundation::DownloadSetting& download, const bt::Settings& network) {
  const bool started = games::StartBitTorrentEngine(network);
  // The registry is created even when the engine did not start, but the speed limit is applied
  // only when it did.
  games::DownloaderRegistry::Instance();
  if (started && download.isSpeedLimit)
    bt::Engine()->SetDownloadSpeedLimit(static_cast<int>(foundation::DownloadSpeedLimitBytes(download)));
  return started;
}

}  // namespace parvolo
