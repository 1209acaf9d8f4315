/*
 * Serves the simulator's admin requests, picking the action by exact path and method: it lists or
 * clears recorded requests, adds or clears scripted replies, and reads the settings. Any other
 * pairing of path and method, including a known path with the wrong method, gets 404.
 */
#include "tools/platform-sim/admin_server.h"

#include "tools/platform-sim/simulator.h"
#include "tools/platform-sim/wire_format.h"
#include "webservices/reply_reader.h"

namespace platform_sim {
namespace {

constexpr const char* kText = "text/plain; charset=utf-8";

void AddScript(Simulator& simulator, const httplib::Request& request,
               httplib::Response& response) {
  Json::Value value;
  // This preset message stands when the body does not parse; ScriptFromJson may replace it with
  // its own reason.
  std::string error = "the body is no JSON";
  std::optional<std::pair<Route, ScriptedReply>> script;
  if (webservices::ParseReply(request.body, value)) script = ScriptFromJson(value, &error);
  // A rejected script leaves the simulator's scripts as they were and answers 400 with the
  // message.
  if (!script) {
    response.status = 400;
    response.set_content(error + "\n", kText);
    return;
  }
  simulator.Script(script->first, script->second);
  response.set_content("ok\n", kText);
}

}  // namespace

void HandleAdminRequest(Simulator& simulator, const httplib::Request& request,
                        httplib::Response& response) {
  const std::string& method = request.method;
  const std::string& path = request.path;
  if (path == "/requests" && method == "GET") {
    std::string lines;
    for (const RecordedRequest& recorded : simulator.Requests())
      lines += ToJsonLine(RecordToJson(recorded)) + "\n";
    response.set_content(lines, "application/x-ndjson");
  } else if (path == "/requests" && method == "DELETE") {
    simulator.ClearRequests();
    response.set_content("ok\n", kText);
  } else if (path == "/scripts" && method == "POST") {
    AddScript(simulator, request, response);
  } else if (path == "/scripts" && method == "DELETE") {
    simulator.ClearScripts();
    response.set_content("ok\n", kText);
  } else if (path == "/settings" && method == "GET") {
    response.set_content(simulator.SettingsJson(), "application/json");
  } else {
    response.status = 404;
    response.set_content("unknown admin request\n", kText);
  }
}

}  // namespace platform_sim
