// The simulator's accounts kept in a file between runs: one JSON object with an "accounts"
// array, each account's fields under their own names.
#pragma once

#include <filesystem>
#include <string>

namespace platform_sim {

class AccountFamily;

// Writes every account of the family to `file` (replaced whole); false on failure.
bool SaveAccounts(const AccountFamily& accounts, const std::filesystem::path& file);

// Adds the accounts of `file` to the family (replacing those with the same mobile number or
// e-mail address). A missing file adds nothing and is no failure; false, with `error` set,
// for a file that cannot be read as accounts.
bool LoadAccounts(AccountFamily& accounts, const std::filesystem::path& file, std::string& error);

}  // namespace platform_sim
