/*
 * Seeds every package of a catalogue from a session of its own on a loopback address. Seed adds
 * one downloader per package over the files already laid out in the catalogue folder, and
 * AllSeeding polls their states.
 */
#include "tools/platform-sim/demo_seed.h"

#include "platform/bt/settings.h"
#include "platform/bt/states.h"

namespace platform_sim {

DemoSeed::DemoSeed(const std::string& address)
    : address_(address), session_(std::make_unique<bt::Session>(bt::LoopbackSettings(address))) {}

DemoSeed::~DemoSeed() = default;

bool DemoSeed::Seed(const DemoCatalogue& catalogue) {
  if (!session_->IsRunning()) return false;
  for (const DemoPackage& package : catalogue.packages()) {
    const bt::Handle handle = session_->AddDownloader(
        package.torrent_file, catalogue.folder(),
        catalogue.folder() / "seed-status" / package.game.product_name);
    // A zero handle means the torrent was not added; packages added before it stay in the session.
    if (handle == 0) return false;
    handles_.push_back(handle);
  }
  return true;
}

bool DemoSeed::AllSeeding() {
  for (bt::Handle handle : handles_)
    if (session_->GetState(handle) != bt::kStateSeeding) return false;
  return true;
}

int DemoSeed::Port() const { return session_->ListenPort(); }

}  // namespace platform_sim
