/*
 * Builds task keys from a product type and an id.
 */
#include "games/task_keys.h"

#include "foundation/safe_sprintf.h"

namespace games {

std::string MakeTaskKey(int productType, int id) {
  static constexpr const char* kLetters[] = {"g", "p", "e", "t"};
  // A type outside kProductGame..kProductTools returns "" before kLetters is indexed; type index 1
  // with id 42 gives "p_42".
  if (productType < kProductGame || productType > kProductTools) return {};
  return foundation::SafeSprintf("%s_%d", kLetters[productType], id);
}

std::string TaskKeyOf(const ProductInfo& record) { return MakeTaskKey(record.productType, record.id); }

}  // namespace games
