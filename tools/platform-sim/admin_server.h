// The admin listener of the simulator, for the standalone program's clients:
//   GET /requests      every recorded request, one JSON object a line (wire_format.h)
//   DELETE /requests   forgets the records
//   POST /scripts      adds the scripted reply in the body (wire_format.h)
//   DELETE /scripts    removes every script
//   GET /settings      the endpoint settings as JSON
#pragma once

#include <httplib.h>

namespace platform_sim {

class Simulator;

void HandleAdminRequest(Simulator& simulator, const httplib::Request& request,
                        httplib::Response& response);

}  // namespace platform_sim
