/*
 * Looks a user id up in the password file with getpwuid_r, doubling the buffer while the entry
 * does not fit. The current user's entry is cached in a function-local static.
 */
#include "platform/win/user_account.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace win {

UserAccount ReadUserAccount(unsigned int uid) {
  long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf may report no limit (-1), and then 1024 bytes is the starting size.
  std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 1024);
  passwd entry{};
  passwd* found = nullptr;
  int error = 0;
  // ERANGE: the entry does not fit; grow up to 1 MiB.
  while ((error = getpwuid_r(static_cast<uid_t>(uid), &entry, buffer.data(), buffer.size(), &found)) == ERANGE &&
         buffer.size() < (1u << 20)) {
    buffer.resize(buffer.size() * 2);
  }
  UserAccount account;
  // A failed lookup or a missing entry yields empty fields.
  if (error != 0 || found == nullptr) return account;
  if (entry.pw_name != nullptr) account.name = entry.pw_name;
  if (entry.pw_dir != nullptr) account.home = entry.pw_dir;
  return account;
}

const UserAccount& CurrentUserAccount() {
  static const UserAccount account = ReadUserAccount(getuid());
  return account;
}

}  // namespace win
