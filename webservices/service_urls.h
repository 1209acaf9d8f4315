// The endpoint URLs that the request families post to: one process-wide set of endpoint
// settings, set at start-up (or by tests), else read once from the default settings file.
#pragma once

#include <string>
#include <string_view>

#include "webservices/service_endpoints.h"

namespace webservices {

// Replaces the process-wide endpoint settings.
void SetServiceEndpoints(const ServiceEndpoints& endpoints);

// The URL of an endpoint setting; empty when the settings do not name it. The first call
// without SetServiceEndpoints reads DefaultServiceEndpointsPath().
std::string ServiceUrl(std::string_view setting);

}  // namespace webservices
