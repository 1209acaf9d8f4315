/*
 * Checks the SHA-1 hex digest and the DES-CBC hex encryption helpers against fixed known answers.
 * It also covers the process-wide cipher settings that the one-argument DesCbcEncryptHex uses. A
 * decryption helper from the test support code confirms round trips under non-default settings.
 * Every expected digest and ciphertext is upper-case hex.
 */
#include "foundation/digests.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/des_text.h"

namespace {

using foundation::DesCipherSettings;

TEST(Sha1Hex, GivesTheFips180TestValuesInUpperCase) {
  EXPECT_EQ(foundation::Sha1Hex("abc"), "A9993E364706816ABA3E25717850C26C9CD0D89D");
  EXPECT_EQ(foundation::Sha1Hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            "84983E441C3BD26EBAAE4AA1F95129E5E54670F1");
  EXPECT_EQ(foundation::Sha1Hex(std::string(1000000, 'a')),
            "34AA973CD4C4DAA4F61EEB2BDBAD27316534016F");
  // The empty-input digest matters elsewhere: MachineCode yields it when no hardware ids are
  // known.
  EXPECT_EQ(foundation::Sha1Hex(""), "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709");
}

// Known answers computed with `openssl enc -des-cbc` under the default key and IV.
TEST(DesCbcEncryptHex, MatchesAnIndependentImplementation) {
  const DesCipherSettings defaults;
  // Empty input still gives one 16-digit block, and the 8-byte input gives two, so a whole block
  // of padding is added when the length is a multiple of 8.
  const std::pair<const char*, const char*> kAnswers[] = {
      {"", "BBE3C72EBAD3BF56"},
      {"hello", "CC92CC4209C8CE73"},
      {"-15", "4FC027BBC8DDD65A"},
      {"7bytes!", "AA4F8A61D6DED2DE"},
      {"12345678", "C40A03F601DE9F15C2CCDDB9BF9B8E45"},
  };
  for (const auto& [text, hex] : kAnswers) EXPECT_EQ(foundation::DesCbcEncryptHex(text, defaults), hex) << text;
}

TEST(DesCbcEncryptHex, LengthGrowsByWholeBlocksOfUpperCaseHex) {
  const DesCipherSettings defaults;
  for (std::size_t n : {0u, 1u, 7u, 8u, 9u, 15u, 16u, 100u}) {
    const std::string hex = foundation::DesCbcEncryptHex(std::string(n, 'z'), defaults);
    // Each 8-byte block becomes 16 hex digits, with n/8+1 blocks: n=7 gives 16 digits, n=8 gives
    // 32, and n=100 gives 208.
    EXPECT_EQ(hex.size(), 16 * (n / 8 + 1)) << n;
    EXPECT_EQ(hex.find_first_not_of("0123456789ABCDEF"), std::string::npos) << hex;
  }
}

TEST(DesCbcEncryptHex, ExplicitSettingsDecryptBackAndDifferFromTheDefaults) {
  // Key and IV are each exactly 8 characters, the length that the rejection test below shows to be
  // required.
  const DesCipherSettings other{"k3y!Zz09", "12345678"};
  EXPECT_EQ(foundation::DesCbcEncryptHex("abc", other), "D770E09965383D80");
  const std::string text = "play time 12345 minutes";
  EXPECT_EQ(test_support::DesCbcDecryptHex(foundation::DesCbcEncryptHex(text, other), other), text);
  EXPECT_NE(foundation::DesCbcEncryptHex(text, other),
            foundation::DesCbcEncryptHex(text, DesCipherSettings{}));
}

TEST(DesCbcEncryptHex, ExplicitSettingsOfWrongLengthGiveNothing) {
  // A 5-character key, or a 9-character IV, gives an empty string rather than any ciphertext.
  EXPECT_EQ(foundation::DesCbcEncryptHex("abc", DesCipherSettings{"short", "90517264"}), "");
  EXPECT_EQ(foundation::DesCbcEncryptHex("abc", DesCipherSettings{"tulip_rk", "123456789"}), "");
}

// Changes process-wide cipher state, so the test restores the defaults at its end to keep later
// tests on the default answers.
TEST(DesCipherConfiguration, ConfiguredSettingsAreUsedAndBadOnesKeepThePrevious) {
  EXPECT_EQ(foundation::DesCbcEncryptHex("hello"), "CC92CC4209C8CE73");  // defaults

  const DesCipherSettings other{"k3y!Zz09", "12345678"};
  ASSERT_TRUE(foundation::ConfigureDesCipher(other));
  EXPECT_EQ(foundation::DesCbcEncryptHex("abc"), "D770E09965383D80");

  // Rejected settings return false and leave the previously configured key in force, as the next
  // two checks show.
  EXPECT_FALSE(foundation::ConfigureDesCipher({"tulip_rk9", "90517264"}));
  EXPECT_FALSE(foundation::ConfigureDesCipher({"tulip_rk", ""}));
  EXPECT_EQ(foundation::CurrentDesCipherSettings().key, "k3y!Zz09");
  EXPECT_EQ(foundation::DesCbcEncryptHex("abc"), "D770E09965383D80");

  ASSERT_TRUE(foundation::ConfigureDesCipher(DesCipherSettings{}));
  EXPECT_EQ(foundation::DesCbcEncryptHex("hello"), "CC92CC4209C8CE73");
}

}  // namespace
