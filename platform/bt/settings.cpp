/*
 * Builds settings that keep a test session on one loopback address.
 */
#include "platform/bt/settings.h"

namespace bt {

Settings LoopbackSettings(const std::string& address) {
  Settings settings;
  // Port 0 lets the system pick a free port.
  settings.listen_interfaces = address + ":0";
  settings.outgoing_interfaces = address;
  settings.dht = false;
  settings.local_discovery = false;
  settings.upnp = false;
  settings.natpmp = false;
  settings.free_space_check_interval = std::chrono::milliseconds(200);
  return settings;
}

}  // namespace bt
