// The user centre's customer-service messages kept in a file between runs: what a user read
// stays read and what a user deleted stays deleted. One JSON object with a "users" array,
// each entry a user id and that user's messages in list order.
#pragma once

#include <filesystem>
#include <string>

namespace platform_sim {

class UserCentreFamily;

// Writes the messages of every user of the family to `file` (replaced whole); false on failure.
bool SaveMessages(const UserCentreFamily& users, const std::filesystem::path& file);

// Gives each user of the family that the file names the messages kept for it (users the file
// does not name keep theirs; kept users the family lacks are skipped). A missing file changes
// nothing and is no failure; false, with `error` set, for a file that cannot be read as messages.
bool LoadMessages(UserCentreFamily& users, const std::filesystem::path& file, std::string& error);

}  // namespace platform_sim
