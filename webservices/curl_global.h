// libcurl's process-wide set-up: once at start-up, before the first request and before any
// worker thread starts; the clean-up at exit.
#pragma once

namespace webservices {

// Runs curl_global_init with every feature the first time; later calls return the first
// call's outcome. False when libcurl could not be set up.
bool InitializeCurl();

// Runs curl_global_cleanup once, when InitializeCurl succeeded.
void CleanupCurl();

}  // namespace webservices
