// Damaged registry stores. A hive's store that fails its check when opened (not a database,
// damaged pages, foreign tables) is set aside (win::SetAsideDamagedFile) with a log line,
// and the hive starts empty.
#pragma once

#include <filesystem>
#include <vector>

namespace win {

// The stores this process moved aside since the last call (their new names), once each.
std::vector<std::filesystem::path> TakeSetAsideRegistryStores();

}  // namespace win
