#include "webservices/service_urls.h"

#include <mutex>

namespace webservices {
namespace {

std::mutex& EndpointsLock() {
  static std::mutex lock;
  return lock;
}

ServiceEndpoints& Endpoints() {
  static ServiceEndpoints endpoints;
  return endpoints;
}

}  // namespace

void SetCurrentServiceEndpoints(const ServiceEndpoints& endpoints) {
  std::lock_guard lock(EndpointsLock());
  Endpoints() = endpoints;
}

ServiceEndpoints CurrentServiceEndpoints() {
  std::lock_guard lock(EndpointsLock());
  return Endpoints();
}

std::string ServiceUrl(std::string_view setting) {
  std::lock_guard lock(EndpointsLock());
  return Endpoints().Url(setting);
}

}  // namespace webservices
