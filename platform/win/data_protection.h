// Per-user data protection (CryptProtectData / CryptUnprotectData without extra entropy):
// AES-256-GCM under a random key that belongs to the user, kept in <root>/keys/ (folder
// mode 0700, file mode 0600). A protected value opens only with the key that protected it,
// and any change to it makes it refuse to open.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace win {

class UserDataProtector {
 public:
  // A protector over the key in `key_file`; the key is made on the first protection.
  explicit UserDataProtector(std::filesystem::path key_file);

  // The current user's protector: <root>/keys/user-<uid>.key.
  static UserDataProtector ForCurrentUser();

  // Encrypts `plain`. False when no key can be read or made; `blob` is then untouched.
  // A key file whose content is damaged is set aside (SetAsideDamagedFile) and a new key made:
  // what it protected could not be opened any more anyway.
  bool Protect(std::span<const std::uint8_t> plain, std::vector<std::uint8_t>& blob) const;

  // Decrypts a blob made by Protect with the same key. False for a blob that was changed,
  // cut, made with another key, or when the key is missing or damaged (never made here).
  bool Unprotect(std::span<const std::uint8_t> blob, std::vector<std::uint8_t>& plain) const;

  const std::filesystem::path& key_file() const { return key_file_; }

 private:
  std::filesystem::path key_file_;
};

// CryptProtectData and CryptUnprotectData for the current user.
bool CryptProtectData(std::span<const std::uint8_t> plain, std::vector<std::uint8_t>& blob);
bool CryptUnprotectData(std::span<const std::uint8_t> blob, std::vector<std::uint8_t>& plain);

}  // namespace win
