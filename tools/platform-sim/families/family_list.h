#pragma once

#include <memory>
#include <vector>

#include "tools/platform-sim/families/service_family.h"

namespace platform_sim {

// A fresh instance of every request family the simulator serves.
std::vector<std::unique_ptr<ServiceFamily>> MakeServiceFamilies();

}  // namespace platform_sim
