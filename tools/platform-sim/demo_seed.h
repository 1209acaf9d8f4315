// A BitTorrent seed of the demo packages: a session of its own on one loopback address
// (e.g. 127.0.0.2, as a session bans a peer on its own address) that seeds every package.
#pragma once

#include <memory>
#include <string>

#include "platform/bt/session.h"
#include "tools/platform-sim/demo_catalogue.h"

namespace platform_sim {

class DemoSeed {
 public:
  explicit DemoSeed(const std::string& address);
  ~DemoSeed();
  DemoSeed(const DemoSeed&) = delete;
  DemoSeed& operator=(const DemoSeed&) = delete;

  // Seeds every package of the catalogue (resume data under <folder>/seed-status); false
  // when the session is not running or a torrent cannot be added.
  bool Seed(const DemoCatalogue& catalogue);
  // True once every added package is complete and seeding.
  bool AllSeeding();
  const std::string& address() const { return address_; }
  int Port() const;

 private:
  std::string address_;
  std::unique_ptr<bt::Session> session_;
  std::vector<bt::Handle> handles_;
};

}  // namespace platform_sim
