/*
 * Tests hex-digit parsing and the two URL decoders: PercentDecode turns only complete %XX escapes
 * into bytes, and FormDecode does the same while also turning a plus sign into a space.
 */
#include "platform/win/percent_decoding.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(HexDigitValue, DigitsOfBothCasesAndNothingElse) {
  EXPECT_EQ(win::HexDigitValue('0'), 0);
  EXPECT_EQ(win::HexDigitValue('9'), 9);
  EXPECT_EQ(win::HexDigitValue('a'), 10);
  EXPECT_EQ(win::HexDigitValue('F'), 15);
  EXPECT_EQ(win::HexDigitValue(L'f'), 15);
  // Neighbours of the digit and letter ranges in ASCII, a blank and the full-width zero must all
  // give -1.
  for (const wchar_t c : {L'g', L'G', L'/', L':', L'@', L'`', L' ', L'\uFF10'})
    EXPECT_EQ(win::HexDigitValue(c), -1) << static_cast<int>(c);
  EXPECT_EQ(win::HexDigitValue(static_cast<char>(0xC1)), -1);  // a negative char
}

TEST(PercentDecode, DecodesWholeEscapesOnly) {
  const struct {
    const char* text;
    std::string percent;  // PercentDecode
    std::string form;     // FormDecode
  } cases[] = {
      {"a%20b", "a b", "a b"},
      {"a+b", "a+b", "a b"},
      {"%E4%B8%AD", "\xE4\xB8\xAD", "\xE4\xB8\xAD"},
      {"%2b%2B", "++", "++"},
      {"100%", "100%", "100%"},
      {"%4", "%4", "%4"},
      {"%zz%41", "%zzA", "%zzA"},
      {"%%41", "%A", "%A"},
      {"%00", std::string(1, '\0'), std::string(1, '\0')},
      {"", "", ""},
  };
  // A % without two hex digits after it is kept as it stands and decoding resumes at the next
  // character, so %%41 gives % then A; an escaped plus stays a plus even in FormDecode, and %00
  // yields a real NUL byte.
  for (const auto& c : cases) {
    EXPECT_EQ(win::PercentDecode(c.text), c.percent) << c.text;
    EXPECT_EQ(win::FormDecode(c.text), c.form) << c.text;
  }
}

}  // namespace
