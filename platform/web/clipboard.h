// The desktop clipboard.
#pragma once

#include <string>

namespace web {

// Places the UTF-8 text on the clipboard; false without a display.
bool SetClipboardText(const std::string& text);

}  // namespace web
