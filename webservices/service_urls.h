// The endpoint URLs that the request functions post to: the endpoint settings, set once at
// start-up (and by tests for the simulator's listeners).
#pragma once

#include <string>
#include <string_view>

#include "webservices/service_endpoints.h"

namespace webservices {

void SetCurrentServiceEndpoints(const ServiceEndpoints& endpoints);
ServiceEndpoints CurrentServiceEndpoints();

// The URL of an endpoint setting; empty when the settings do not name it.
std::string ServiceUrl(std::string_view setting);

}  // namespace webservices
