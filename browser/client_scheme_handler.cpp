/*
 * Turns a hook-scheme address into a call of a registered hook: the factory looks up the hook by
 * name, and the handler runs it with the payload.
 */
#include "browser/client_scheme_handler.h"

#include "browser/browser_manager.h"
#include "browser/hook_address.h"

namespace browser {

bool ClientSchemeHandler::ProcessRequest(const std::string& url) {
  std::lock_guard lock(lock_);
  if (hook_) {
    // Both here and in Create the address is cut to kMaxHookAddressLength, so the name and the
    // payload come from the same prefix.
    const std::string payload = ExtractHookPayload(url.substr(0, kMaxHookAddressLength));
    hook_(payload.c_str());
  }
  return false;
}

std::unique_ptr<ClientSchemeHandler> ClientSchemeHandlerFactory::Create(const std::string& url) {
  const std::string name = ExtractHookName(url.substr(0, kMaxHookAddressLength));
  if (name.empty()) return nullptr;
  SchemeCallback hook = manager_->FindSchemeCallback(name);
  if (!hook) return nullptr;
  return std::make_unique<ClientSchemeHandler>(std::move(hook));
}

}  // namespace browser
