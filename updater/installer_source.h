// Where an offered client installer may come from: http or https, from a host that one of
// the configured service endpoints names.
#pragma once

#include <string>

#include "webservices/service_endpoints.h"

namespace updater {

// The URL's host in lower case; empty when the URL is not an absolute http or https URL.
std::string HttpHostOf(const std::string& url);

// Empty when the URL may be downloaded, else why not (for the log).
std::string CheckInstallerSource(const std::string& url, const webservices::ServiceEndpoints& endpoints);

}  // namespace updater
