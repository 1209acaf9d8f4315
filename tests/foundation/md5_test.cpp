/*
 * Tests foundation::MD5, fed through Update and read with HexDigest as lower-case hex. It is
 * checked against the standard test vectors and against messages around the 64-byte block size,
 * where padding spills into a second block. A second HexDigest call and Update calls split across
 * block boundaries are checked too.
 */
#include "foundation/md5.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

// One Update over the whole text; for the empty string the size is zero.
std::string Md5Of(const std::string& text) {
  foundation::MD5 md5;
  md5.Update(text.data(), text.size());
  return md5.HexDigest();
}

struct Vector {
  const char* text;
  const char* digest;
};

// The test suite of RFC 1321, appendix A.5.
const Vector kRfc1321[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
     "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
};

TEST(Md5, GivesTheRfc1321TestValues) {
  for (const Vector& v : kRfc1321) EXPECT_EQ(Md5Of(v.text), v.digest) << '"' << v.text << '"';
}

TEST(Md5, HexDigestTwiceGivesTheSameText) {
  foundation::MD5 md5;
  md5.Update("abc", 3);
  const std::string first = md5.HexDigest();
  // HexDigest must leave the state as it was, so a second call returns the same digest.
  EXPECT_EQ(md5.HexDigest(), first);
  EXPECT_EQ(first, "900150983cd24fb0d6963f7d28e17f72");
}

// Lengths around the padding boundary (55, 56, 63, 64, 65 bytes) and a long binary message,
// against digests computed with md5sum.
TEST(Md5, PaddingBoundariesAndBinaryBytes) {
  // Padding takes at least 9 bytes, so 55 + 9 = 64 is the longest message that fits one block. At
  // 56 the padding needs a second block, and 64 and 65 straddle the block size.
  const std::pair<std::size_t, const char*> kLengths[] = {
      {55, "04364420e25c512fd958a70738aa8f72"}, {56, "668a72d5ba17f08e62dabcafad6db14b"},
      {63, "7dc2ca208106a2f703567bdff99d8981"}, {64, "c1bb4f81d892b2d57947682aeb252456"},
      {65, "1bc932052302d074bdec39795fe00cf6"}};
  for (const auto& [length, digest] : kLengths)
    EXPECT_EQ(Md5Of(std::string(length, 'x')), digest) << length;
  std::string binary;
  // i * 7 cycles through byte values, including 0x00 and bytes above 0x7F, so the digest depends
  // on NUL and high bytes being handled as data.
  for (int i = 0; i < 1000; ++i) binary += static_cast<char>(i * 7);
  EXPECT_EQ(Md5Of(binary), "de809ff794e91b68f9e91a2b7030bcb0");
}

TEST(Md5, PiecewiseUpdatesEqualOneUpdate) {
  const std::string text(200, 'q');
  foundation::MD5 pieces;
  // 10 + 60 + 130 = 200 bytes. The second piece crosses the 64-byte boundary and the third crosses
  // 128 and 192.
  pieces.Update(text.data(), 10);
  pieces.Update(text.data() + 10, 60);
  pieces.Update(text.data() + 70, 130);
  EXPECT_EQ(pieces.HexDigest(), "df02a36fd4a99febe469328b0fe2037f");
}

}  // namespace
