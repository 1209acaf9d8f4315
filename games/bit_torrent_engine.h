// Start-up of the process's BitTorrent engine.
#pragma once

#include "platform/bt/settings.h"

namespace games {

// Starts the engine in the private pool "Quillet_pool" and its distributed hash table (when
// the network settings allow it). False when the engine does not start.
bool StartBitTorrentEngine(const bt::Settings& settings = bt::Settings());

}  // namespace games
