// Where an offered client installer may come from: the exact origin (scheme, host and port)
// of one of the configured service endpoints, over https; plain http only from an endpoint
// that itself names a loopback address.
#pragma once

#include <string>

#include "webservices/service_endpoints.h"

namespace updater {

// The URL's host in lower case; empty when the URL is not an absolute http or https URL.
std::string HttpHostOf(const std::string& url);

// "scheme://host:port" in lower case with the scheme's port filled in; empty when the URL is
// not an absolute http or https URL.
std::string OriginOf(const std::string& url);

// True for a host that is a loopback address (127.0.0.0/8 or ::1), written as an address.
bool IsLoopbackAddress(const std::string& host);

// Empty when the URL may be downloaded, else why not (for the log).
std::string CheckInstallerSource(const std::string& url, const webservices::ServiceEndpoints& endpoints);

}  // namespace updater
