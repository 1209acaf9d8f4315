// The record texts' conversions between UTF-8 and wide text: the same results as the
// foundation's converters, into fresh strings with no spare capacity and into reused buffers.
#include "games/utf8_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "foundation/text_conversions.h"

namespace {

struct Case {
  const char* name;
  std::string utf8;
  bool valid = true;  // invalid UTF-8 takes the foundation's converter as it is
};

class Utf8TextTest : public testing::TestWithParam<Case> {};

// The capacity a string of `size` units has when it was made for exactly that size.
template <class Text>
std::size_t ExactCapacity(std::size_t size) {
  return std::max(size, Text().capacity());
}

TEST_P(Utf8TextTest, WideTextMatchesTheFoundationAndCarriesNoSpareCapacity) {
  const std::string& utf8 = GetParam().utf8;
  const std::wstring expected = foundation::Utf8ToWide(utf8);
  const std::wstring wide = games::Utf8ToWideText(utf8);
  EXPECT_EQ(wide, expected);
  if (GetParam().valid) {
    EXPECT_EQ(wide.capacity(), ExactCapacity<std::wstring>(wide.size()));
  }
}

TEST_P(Utf8TextTest, Utf8TextMatchesTheFoundationAndCarriesNoSpareCapacity) {
  const std::wstring wide = foundation::Utf8ToWide(GetParam().utf8);
  const std::string utf8 = games::WideToUtf8Text(wide);
  EXPECT_EQ(utf8, foundation::WideToUtf8(wide));
  EXPECT_EQ(utf8.capacity(), ExactCapacity<std::string>(utf8.size()));
}

TEST_P(Utf8TextTest, AReusedLongerBufferHoldsOnlyTheNewText) {
  const std::string& utf8 = GetParam().utf8;
  std::wstring wide(300, L'x');
  games::Utf8ToWideInto(utf8, wide);
  EXPECT_EQ(wide, foundation::Utf8ToWide(utf8));
  std::string narrow(300, 'x');
  games::WideToUtf8Into(wide, narrow);
  EXPECT_EQ(narrow, foundation::WideToUtf8(wide));
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Utf8TextTest,
    testing::Values(Case{"Empty", ""}, Case{"ShortAscii", "abc"},
                    Case{"AsciiPath", "Games\\Game10000\\bin\\launcher.exe"},
                    Case{"AsciiOfTwentyBytes", "http://127.0.0.1/ab"},
                    Case{"Chinese", "游戏 10000"}, Case{"TwoByteLetters", "Größe"},
                    // Around the sixteen-byte steps of the ASCII checks and copies.
                    Case{"SixteenAscii", "0123456789abcdef"},
                    Case{"ThirtyThreeAscii", "0123456789abcdef0123456789abcdefg"},
                    Case{"LetterAfterSixteen", "0123456789abcdefgh游戏"},
                    Case{"LetterInTheLastSixteen", "0123456789abcdefghijklm é"},
                    Case{"LetterFirstOfMany", "é0123456789abcdefghijklmnop"},
                    Case{"NulInLongAscii", std::string("0123456789abcdefghij\0klmn", 25), false},
                    Case{"OutsideTheBasicPlane", "a\xF0\x9F\x8E\xAE b"},
                    Case{"StrayTrailByte", "ab\x80" "cd", false},
                    Case{"CutSequence", "ab\xE6\xB8", false}, Case{"Overlong", "\xC0\xAF", false},
                    Case{"Surrogate", "\xED\xA0\x80", false},
                    // Around the eight-byte checks of short ASCII and the local buffer
                    // of short text.
                    Case{"EightAscii", "abcdefgh"}, Case{"FifteenAscii", "abcdefghijklmno"},
                    Case{"FourAscii", "abcd"},
                    Case{"NulInShortAscii", std::string("abcd\0efg", 8), false},
                    Case{"TopBitInTheLastEight", "abcdefghij\xC3\xA9"},
                    Case{"ChineseFillingTheLocalBuffer", std::string(126, 'a') + "\xC3\xA9"},
                    Case{"ChineseJustPastTheLocalBuffer", std::string(127, 'a') + "\xC3\xA9"},
                    Case{"LongChinese", [] {
                      std::string text;
                      for (int i = 0; i < 100; ++i) text += "\xE6\xB8\xB8" "a";
                      return text;
                    }()},
                    Case{"LongAscii", std::string(300, 'z')},
                    Case{"CutSequenceInLongText", std::string(200, 'a') + "\xE6\xB8", false}),
    [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

}  // namespace
