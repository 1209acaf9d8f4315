// The process's BitTorrent engine on 127.0.0.3, started once and kept for the next test of
// the program (a stopped engine is started again).
#pragma once

#include "games/bit_torrent_engine.h"
#include "platform/bt/engine.h"
#include "platform/bt/settings.h"

namespace test_support {

inline bool EnsureLoopbackEngine() {
  if (bt::Engine() != nullptr && bt::Engine()->IsRunning()) return true;
  bt::Shutdown();
  return games::StartBitTorrentEngine(bt::LoopbackSettings("127.0.0.3"));
}

}  // namespace test_support
