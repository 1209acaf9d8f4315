// Hook addresses of pages: the hook's name and payload, the scheme test, and the origin a
// page's address is judged by.
#include <string>

#include "browser/hook_address.h"
#include "browser/page_trust.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string url(fuzz::AsText(data, size).substr(0, browser::kMaxHookAddressLength));
  const std::string name = browser::ExtractHookName(url);
  const std::string payload = browser::ExtractHookPayload(url);
  browser::IsHookScheme(url);
  // Both are parts of the address: the name follows "://", the payload ends it.
  if (!name.empty() && url.find("://" + name) == std::string::npos) __builtin_trap();
  if (payload.size() > url.size() || url.compare(url.size() - payload.size(), payload.size(), payload) != 0)
    __builtin_trap();
  // An origin is its own origin.
  const std::string origin = browser::OriginOf(url);
  if (!origin.empty() && origin != "file://" && browser::OriginOf(origin + "/") != origin) __builtin_trap();
  return 0;
}
