/*
 * Holds one process-wide endpoint set behind a mutex. If SetServiceEndpoints has not run, the
 * first ServiceUrl loads the default file once.
 */
#include "webservices/service_urls.h"

#include <mutex>
#include <optional>

namespace webservices {
namespace {

struct SharedEndpoints {
  std::mutex mutex;
  std::optional<ServiceEndpoints> endpoints;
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

std::string ServiceUrl(std::string_view setting) {
  SharedEndpoints& shared = Shared();
  std::lock_guard lock(shared.mutex);
  if (!shared.endpoints)
    shared.endpoints = LoadServiceEndpoints(DefaultServiceEndpointsPath()).value_or(ServiceEndpoints{});
  return shared.endpoints->Url(setting);
}

}  // namespace webservices
