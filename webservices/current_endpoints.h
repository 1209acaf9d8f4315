// The endpoint settings that the request functions post to: set once at start-up from the
// endpoint settings file, replaced by tests.
#pragma once

#include <string>
#include <string_view>

#include "webservices/service_endpoints.h"

namespace webservices {

void SetServiceEndpoints(const ServiceEndpoints& endpoints);
ServiceEndpoints CurrentServiceEndpoints();

// The URL of an endpoint setting (kDataServiceUrl, ...); empty when it is not set.
std::string ServiceUrl(std::string_view setting);

}  // namespace webservices
