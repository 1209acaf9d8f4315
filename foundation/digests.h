// SHA-1 digest and the DES-CBC string cipher, both as upper-case hex text.
#pragma once

#include <string>

namespace foundation {

// SHA-1 of the text's bytes as 40 upper-case hex digits.
std::string Sha1Hex(const std::string& text);

// Key and initialisation vector of the string cipher; both exactly 8 bytes. The service that
// decrypts the values must use the same two.
struct DesCipherSettings {
  std::string key = "tulip_rk";
  std::string iv = "90517264";
};

// Replaces the process-wide cipher settings. A key or IV that is not exactly 8 bytes is
// refused: the previous settings stay and the result is false.
bool ConfigureDesCipher(const DesCipherSettings& settings);
DesCipherSettings CurrentDesCipherSettings();

// The text encrypted with DES in CBC mode with PKCS #7 padding, as upper-case hex: a text of
// n bytes gives 16 * (n / 8 + 1) digits. A new cipher object is made for every value.
std::string DesCbcEncryptHex(const std::string& text);
// The same under explicit settings; empty when the key or IV is not exactly 8 bytes.
std::string DesCbcEncryptHex(const std::string& text, const DesCipherSettings& settings);

}  // namespace foundation
