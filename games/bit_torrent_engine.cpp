/*
 * Copies the caller's settings, names the engine's pool, starts the engine, then starts its
 * distributed hash table.
 */
#include "games/bit_torrent_engine.h"

#include "platform/bt/engine.h"

namespace games {

bool StartBitTorrentEngine(const bt::Settings& settings) {
  bt::Settings pool = settings;
  pool.pool_name = "Quillet_pool";
  if (!bt::Startup(pool)) return false;
  bt::Engine()->StartDht();
  return true;
}

}  // namespace games
