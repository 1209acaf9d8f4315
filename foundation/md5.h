// MD5 message digest (RFC 1321), one object per message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace foundation {

class MD5 {
 public:
  MD5();

  // Adds bytes to the message. Not to be called after HexDigest.
  void Update(const unsigned char* input, std::size_t length);
  void Update(const char* input, std::size_t length) {
    Update(reinterpret_cast<const unsigned char*>(input), length);
  }

  // The 32-character lower-case hex digest; finishes the message on the first call.
  std::string HexDigest();

 private:
  void Finalize();
  void Transform(const unsigned char block[64]);

  std::uint32_t state_[4];
  std::uint32_t count_[2];  // bit count, low word first
  unsigned char buffer_[64];
  unsigned char digest_[16];
  bool finalized_ = false;
};

}  // namespace foundation
