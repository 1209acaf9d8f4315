// Deciphers what foundation::DesCbcEncryptHex made: hex text, DES in CBC mode with PKCS #7
// padding, under the given key and IV.
#pragma once

#include <cryptopp/des.h>
#include <cryptopp/filters.h>
#include <cryptopp/hex.h>
#include <cryptopp/modes.h>

#include <string>

#include "foundation/digests.h"

namespace test_support {

inline std::string DesCbcDecryptHex(const std::string& hex, const foundation::DesCipherSettings& settings) {
  std::string plain;
  CryptoPP::CBC_Mode<CryptoPP::DES>::Decryption cipher(
      reinterpret_cast<const CryptoPP::byte*>(settings.key.data()), settings.key.size(),
      reinterpret_cast<const CryptoPP::byte*>(settings.iv.data()));
  CryptoPP::StringSource source(
      hex, true,
      new CryptoPP::HexDecoder(
          new CryptoPP::StreamTransformationFilter(cipher, new CryptoPP::StringSink(plain))));
  return plain;
}

}  // namespace test_support
