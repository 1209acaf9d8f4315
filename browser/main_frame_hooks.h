// The page hooks of the main page view: each forwards a page's request to the main window
// (the view's parent) as one of its messages.
#pragma once

#include <string>

namespace browser {

class BoxMainFrameBrowser;

// Registers the twelve hooks of the main page view in their order.
void RegisterMainFrameHooks(BoxMainFrameBrowser& view);

// WebLoginPageUrl + "?msg=" + the encoded user id + "&pwd=" + digest.
std::string WebLoginAddress(const std::string& user_id, const std::string& digest);
// The setting "WebLoginPageUrl" of the endpoint settings file; empty when it is not named.
std::string WebLoginPageUrl();

}  // namespace browser
