/*
 * Holds one process-wide ServiceEndpoints behind a mutex. SetServiceEndpoints replaces it whole,
 * CurrentServiceEndpoints returns a copy, and ServiceUrl looks up one setting under the lock, so
 * no reader sees a half-replaced set.
 */
#include "webservices/current_endpoints.h"

#include <mutex>

namespace webservices {
namespace {

struct SharedEndpoints {
  std::mutex mutex;
  ServiceEndpoints endpoints;
};

SharedEndpoints& Shared() {
  static SharedEndpoints shared;
  return shared;
}

}  // namespace

void SetServiceEndpoints(const ServiceEndpoints& endpoints) {
  SharedEndpoints& shared = Shared();
  std::lock_guard lock(shared.mutex);
  shared.endpoints = endpoints;
}

ServiceEndpoints CurrentServiceEndpoints() {
  SharedEndpoints& shared = Shared();
  std::lock_guard lock(shared.mutex);
  return shared.endpoints;
}

std::string ServiceUrl(std::string_view setting) {
  SharedEndpoints& shared = Shared();
  std::lock_guard lock(shared.mutex);
  return shared.endpoints.Url(setting);
}

}  // namespace webservices
