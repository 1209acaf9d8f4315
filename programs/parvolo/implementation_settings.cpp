/*
 * Reads the endpoint settings file and hands its DES key and IV to the string cipher.
 */
#include "programs/parvolo/implementation_settings.h"

#include "foundation/digests.h"
#include "webservices/service_endpoints.h"

namespace parvolo {

bool ApplyImplementationSettings(const std::filesystem::path& settings_file) {
  const auto settings = webservices::LoadServiceEndpoints(settings_file);
  // An unreadable file, or a missing key or IV, returns false without touching the cipher.
  if (!settings || !settings->des_key || !settings->des_iv) return false;
  return foundation::ConfigureDesCipher({*settings->des_key, *settings->des_iv});
}

}  // namespace parvolo
