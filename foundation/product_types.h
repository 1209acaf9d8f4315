// ProductType: what a product is, and the names the platform gives the types.
#pragma once

#include <climits>
#include <string>

namespace foundation {

inline constexpr int kProductGame = 0;
inline constexpr int kProductPatch = 1;
inline constexpr int kProductEnvironment = 2;
inline constexpr int kProductTools = 3;
inline constexpr int kUnknownProductType = INT_MAX;

// "game", "patch", "environment", "tools" (exactly, case-sensitive) give 0-3; any other
// text INT_MAX.
int ProductTypeFromName(const std::string& name);

}  // namespace foundation
