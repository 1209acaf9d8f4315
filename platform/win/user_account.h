// The account the process runs as, read once with the reentrant password-file call.
#pragma once

#include <string>

namespace win {

struct UserAccount {
  std::string name;  // "" when the password file has no entry
  std::string home;  // "" likewise
};

// Read on first use (thread-safe); the same object afterwards.
const UserAccount& CurrentUserAccount();

// Looks the user id up with getpwuid_r; empty fields when there is no entry.
UserAccount ReadUserAccount(unsigned int uid);

}  // namespace win
