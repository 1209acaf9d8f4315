// Task keys: the product kind's letter, "_" and the product id (for example "g_10005").
#pragma once

#include <string>

#include "games/product_info.h"

namespace games {

// "g", "p", "e" or "t" for the product types 0-3; "" for any other type.
std::string MakeTaskKey(int productType, int id);
std::string TaskKeyOf(const ProductInfo& record);

}  // namespace games
