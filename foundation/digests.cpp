/*
 * Computes SHA-1 digests and DES-CBC ciphertexts with Crypto++, each piped through a hex encoder
 * into a string, and keeps one process-wide set of cipher settings behind a mutex.
 * ConfigureDesCipher validates before it locks and overwrites the stored pair. The one-argument
 * DesCbcEncryptHex copies the settings out under the lock and encrypts without holding it, so a
 * concurrent reconfiguration affects only later calls.
 */
#include "foundation/digests.h"

#include <cryptopp/des.h>
#include <cryptopp/filters.h>
#include <cryptopp/hex.h>
#include <cryptopp/modes.h>
#include <cryptopp/sha.h>

#include <mutex>

namespace foundation {
namespace {

// Function-local statics are built on first call, so the lock and the settings exist whenever any
// caller first needs them.
std::mutex& SettingsLock() {
  static std::mutex lock;
  return lock;
}

DesCipherSettings& StoredSettings() {
  static DesCipherSettings settings;
  return settings;
}

bool IsValid(const DesCipherSettings& settings) {
  return settings.key.size() == CryptoPP::DES::DEFAULT_KEYLENGTH &&
         settings.iv.size() == CryptoPP::DES::BLOCKSIZE;
}

// The returned encoder owns its StringSink, and the filter given this pointer owns the encoder, so
// the result must go straight into exactly one filter.
CryptoPP::HexEncoder* UpperHexInto(std::string& out) {
  return new CryptoPP::HexEncoder(new CryptoPP::StringSink(out), /*uppercase=*/true);
}

}  // namespace

std::string Sha1Hex(const std::string& text) {
  std::string hex;
  CryptoPP::SHA1 hash;
  // Passing true pumps the whole text at construction, so hex is complete once this statement
  // ends.
  CryptoPP::StringSource source(text, true, new CryptoPP::HashFilter(hash, UpperHexInto(hex)));
  return hex;
}

bool ConfigureDesCipher(const DesCipherSettings& settings) {
  if (!IsValid(settings)) return false;
  std::lock_guard<std::mutex> guard(SettingsLock());
  StoredSettings() = settings;
  return true;
}

DesCipherSettings CurrentDesCipherSettings() {
  std::lock_guard<std::mutex> guard(SettingsLock());
  return StoredSettings();
}

std::string DesCbcEncryptHex(const std::string& text) {
  return DesCbcEncryptHex(text, CurrentDesCipherSettings());
}

std::string DesCbcEncryptHex(const std::string& text, const DesCipherSettings& settings) {
  // Checked again because these settings come from the caller, not from the validated store; a bad
  // pair gives an empty string before the cipher is built.
  if (!IsValid(settings)) return {};
  CryptoPP::CBC_Mode<CryptoPP::DES>::Encryption cipher(
      reinterpret_cast<const CryptoPP::byte*>(settings.key.data()), settings.key.size(),
      reinterpret_cast<const CryptoPP::byte*>(settings.iv.data()));
  std::string hex;
  CryptoPP::StringSource source(
      text, true, new CryptoPP::StreamTransformationFilter(cipher, UpperHexInto(hex)));
  return hex;
}

}  // namespace foundation
