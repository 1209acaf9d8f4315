// Serves the requests of the two hook schemes: finds the hook named by the address and runs
// it with the address's payload. No request is answered with content.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "browser/scheme_callback.h"

namespace browser {

class BrowserManager;

class ClientSchemeHandler {
 public:
  explicit ClientSchemeHandler(SchemeCallback hook) : hook_(std::move(hook)) {}
  // Runs the hook with the payload of `url`; always false: the request gets no response.
  bool ProcessRequest(const std::string& url);

 private:
  SchemeCallback hook_;
  std::mutex lock_;
};

class ClientSchemeHandlerFactory {
 public:
  explicit ClientSchemeHandlerFactory(BrowserManager* manager) : manager_(manager) {}
  // A handler holding a copy of the hook the address names; none for an empty name or one
  // without a hook.
  std::unique_ptr<ClientSchemeHandler> Create(const std::string& url);

 private:
  BrowserManager* manager_;
};

}  // namespace browser
