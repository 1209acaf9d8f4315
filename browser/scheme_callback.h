// The function a page hook runs: it receives the payload of the hook address.
#pragma once

#include <functional>

namespace browser {

using SchemeCallback = std::function<void(const char*)>;

}  // namespace browser
