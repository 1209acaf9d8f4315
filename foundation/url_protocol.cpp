#include "foundation/url_protocol.h"

#include "foundation/registry_helpers.h"

namespace foundation {

bool IsUrlProtocolRegistered(const std::string& scheme, const std::string& program_path) {
  if (ReadRegStringA(win::HKEY_CLASSES_ROOT, scheme, "").empty()) return false;
  const std::string command = ReadRegStringA(win::HKEY_CLASSES_ROOT, scheme + "\\Shell\\Open\\Command", "");
  return command == program_path + " %1";
}

}  // namespace foundation
