/*
 * Echoes POST and GET requests to /echo on every listener, with one shared handler bumping an
 * atomic counter for each request.
 */
#include "tools/platform-sim/families/echo_family.h"

namespace platform_sim {

void EchoFamily::Register(RouteTable& routes) {
  const RouteTable::Handler echo = [this](const RecordedRequest& request) {
    ++echo_count_;
    Reply reply;
    reply.body = request.body;
    reply.content_type = "application/octet-stream";
    return reply;
  };
  routes.AddOnEveryService("POST", kPath, echo);
  routes.AddOnEveryService("GET", kPath, echo);
}

}  // namespace platform_sim
