// Replies of the simulator: the ordinary reply of a route, and the scripted replies that
// tests queue up per route.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

namespace platform_sim {

// Where a reply or a script applies: a listener and a path (as the client writes it, the
// query left out), e.g. {"data", "/data.ashx"}.
struct Route {
  std::string service;
  std::string path;
  bool operator==(const Route&) const = default;
};

struct Reply {
  int status = 200;
  std::string body;  // raw bytes
  std::string content_type = "text/plain; charset=utf-8";
};

enum class Delivery {
  Reply,             // status and body (after the delay)
  DropConnection,    // the connection closes without a byte of reply
  PartialThenStall,  // the headers and partial_bytes of the body, a stall, then the close
  ChunkedThenStall,  // the same without a Content-Length: partial_bytes sent chunked
};

enum class ScriptUse { Once, Always };

struct ScriptedReply {
  Delivery delivery = Delivery::Reply;
  int status = 200;
  std::string body;
  std::string content_type = "text/plain; charset=utf-8";
  std::chrono::milliseconds delay{0};  // before anything is sent
  // Held until Simulator::ReleaseHeldReplies() (or the stop, or `stall`), then the delay;
  // scripts of the simulator's own process only (the admin wire does not carry it).
  bool held = false;
  std::size_t partial_bytes = 0;
  std::chrono::milliseconds stall{30000};  // cut short when the simulator stops
  ScriptUse use = ScriptUse::Once;
  // Applies only to requests whose body contains this text; empty: to every request.
  std::string body_contains;
};

}  // namespace platform_sim
