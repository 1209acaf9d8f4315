/*
 * Maps the platform's product type names to the ProductType numbers; any other text, an empty one
 * included, gives kUnknownProductType.
 */
#include "foundation/product_types.h"

namespace foundation {

int ProductTypeFromName(const std::string& name) {
  if (name == "game") return kProductGame;
  if (name == "patch") return kProductPatch;
  if (name == "environment") return kProductEnvironment;
  if (name == "tools") return kProductTools;
  return kUnknownProductType;
}

}  // namespace foundation
