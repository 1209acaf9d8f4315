/*
 * Keeps a mutex-guarded record of libcurl's global set-up, so curl_global_init runs at most once
 * and a failure is not retried. After CleanupCurl, InitializeCurl returns false, as tried stays
 * set.
 */
#include "webservices/curl_global.h"

#include <curl/curl.h>

#include <mutex>

namespace webservices {
namespace {

struct CurlGlobalState {
  std::mutex mutex;
  bool tried = false;
  bool initialized = false;
};

CurlGlobalState& State() {
  static CurlGlobalState state;
  return state;
}

}  // namespace

bool InitializeCurl() {
  CurlGlobalState& state = State();
  std::lock_guard lock(state.mutex);
  if (!state.tried) {
    state.tried = true;
    state.initialized = curl_global_init(CURL_GLOBAL_ALL) == CURLE_OK;
  }
  return state.initialized;
}

void CleanupCurl() {
  CurlGlobalState& state = State();
  std::lock_guard lock(state.mutex);
  if (state.initialized) {
    curl_global_cleanup();
    state.initialized = false;
  }
}

}  // namespace webservices
