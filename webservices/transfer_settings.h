// Limits and trust settings of every HTTP exchange with the web services.
#pragma once

#include <chrono>
#include <string>

namespace webservices {

struct TransferSettings {
  std::chrono::milliseconds connect_timeout{3000};
  std::chrono::milliseconds total_timeout{10000};
  std::chrono::seconds dns_cache_timeout{60};
  int attempts = 3;
  // PEM file of the certificate authorities trusted for https endpoints; empty keeps
  // libcurl's own trust store. Certificate checks stay on either way.
  std::string trusted_ca_file;
};

// The settings that an HttpClient built without arguments uses. Set once at start-up (the
// trusted authorities of the endpoint settings); tests shorten the time-outs.
TransferSettings CurrentTransferSettings();
void SetTransferSettings(const TransferSettings& settings);

}  // namespace webservices
