/*
 * Computes an MD5 digest piece by piece. Update adds the message length to the bit count and fills
 * a 64-byte buffer, passing each full block to Transform, which mixes it into the four state
 * words. Finalize pads the message by calling Update itself, then writes the state out as
 * little-endian bytes. HexDigest finalizes once and renders the 16 digest bytes as hex. The state,
 * the count and the buffer are shared by all of these methods, so Update must not be called after
 * the digest has been taken.
 */
#include "foundation/md5.h"

#include <cstring>

namespace foundation {
namespace {

constexpr std::uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613,
    0xfd469501, 0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193,
    0xa679438e, 0x49b40821, 0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d,
    0x02441453, 0xd8a1e681, 0xe7d3fbc8, 0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed,
    0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a, 0xfffa3942, 0x8771f681, 0x6d9d6122,
    0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70, 0x289b7ec6, 0xeaa127fa,
    0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665, 0xf4292244,
    0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb,
    0xeb86d391};

constexpr int kShift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

// n comes only from kShift, so it stays between 4 and 23 and neither shift reaches 32, which would
// be undefined.
std::uint32_t RotateLeft(std::uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// Writes bytes/4 words, low byte first; any remainder of bytes not divisible by 4 is ignored.
void EncodeLittleEndian(unsigned char* out, const std::uint32_t* in, std::size_t bytes) {
  for (std::size_t i = 0; i < bytes / 4; ++i)
    for (int b = 0; b < 4; ++b) out[i * 4 + b] = static_cast<unsigned char>(in[i] >> (8 * b));
}

}  // namespace

MD5::MD5() : state_{0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476}, count_{0, 0} {
  std::memset(buffer_, 0, sizeof buffer_);
  std::memset(digest_, 0, sizeof digest_);
}

void MD5::Update(const unsigned char* input, std::size_t length) {
  // The number of bytes already in the buffer, taken from the bit count: after 100 bytes count_[0]
  // is 800, 800 >> 3 is 100, and 100 & 63 is 36.
  std::size_t index = (count_[0] >> 3) & 63;
  const std::uint32_t added_bits = static_cast<std::uint32_t>(length << 3);
  // A wrap of the low word shows up as a result smaller than what was added, and it carries into
  // the high word; the next line adds the length bits that the 32-bit cast dropped.
  if ((count_[0] += added_bits) < added_bits) ++count_[1];
  count_[1] += static_cast<std::uint32_t>(length >> 29);

  const std::size_t room = 64 - index;
  if (length < room) {
    if (length > 0) std::memcpy(buffer_ + index, input, length);
    return;
  }
  std::memcpy(buffer_ + index, input, room);
  Transform(buffer_);
  std::size_t at = room;
  // Whole blocks are transformed straight from the input; the tail of fewer than 64 bytes goes to
  // the start of the buffer.
  for (; at + 64 <= length; at += 64) Transform(input + at);
  std::memcpy(buffer_, input + at, length - at);
}

void MD5::Finalize() {
  static const unsigned char kPadding[64] = {0x80};
  unsigned char bits[8];
  // The count is encoded before padding because the padding Updates change count_.
  EncodeLittleEndian(bits, count_, 8);
  const std::size_t index = (count_[0] >> 3) & 63;
  // Pads to 56 bytes mod 64, leaving room for the 8-byte count: index 36 pads 20 bytes, index 60
  // pads 60 and spills into a new block.
  Update(kPadding, index < 56 ? 56 - index : 120 - index);
  Update(bits, 8);
  EncodeLittleEndian(digest_, state_, 16);
  finalized_ = true;
}

std::string MD5::HexDigest() {
  // Only the first call finalizes; later calls reuse digest_.
  if (!finalized_) Finalize();
  static const char kHex[] = "0123456789abcdef";
  std::string text;
  text.reserve(32);
  for (unsigned char byte : digest_) {
    text += kHex[byte >> 4];
    text += kHex[byte & 15];
  }
  return text;
}

void MD5::Transform(const unsigned char block[64]) {
  std::uint32_t x[16];
  for (int i = 0; i < 16; ++i)
    x[i] = std::uint32_t(block[i * 4]) | std::uint32_t(block[i * 4 + 1]) << 8 |
           std::uint32_t(block[i * 4 + 2]) << 16 | std::uint32_t(block[i * 4 + 3]) << 24;

  std::uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
  for (int step = 0; step < 64; ++step) {
    const int round = step / 16;
    std::uint32_t f;
    int word;
    switch (round) {
      case 0: f = (b & c) | (~b & d); word = step; break;
      case 1: f = (b & d) | (c & ~d); word = (5 * step + 1) % 16; break;
      case 2: f = b ^ c ^ d; word = (3 * step + 5) % 16; break;
      default: f = c ^ (b | ~d); word = (7 * step) % 16; break;
    }
    // Each step mixes one message word into a, then the four words rotate one place.
    const std::uint32_t rotated = b + RotateLeft(a + f + kSine[step] + x[word], kShift[round][step % 4]);
    a = d;
    d = c;
    c = b;
    b = rotated;
  }
  // Adding the block's result to the old state chains every block onto the ones before it.
  state_[0] += a;
  state_[1] += b;
  state_[2] += c;
  state_[3] += d;
}

}  // namespace foundation
