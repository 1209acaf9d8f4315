/*
 * Checks the text parsers behind control attributes: colours, rectangles and sizes, quoted
 * attribute lists, image specs, UTF-8 conversion and case-insensitive comparison. Table-driven
 * tests stream the failing input so a broken row names itself.
 */
#include "platform/ui/attribute_text.h"

#include <gtest/gtest.h>

namespace ui {
namespace {

TEST(ParseColor, ReadsSkinColoursAndPaintsZeroAlphaOpaque) {
  struct Case {
    const wchar_t* text;
    std::optional<Color> expected;
  };
  // A zero alpha byte is turned into 0xFF so colours written without alpha draw opaque, while a
  // nonzero alpha such as 0x80 is kept; six hex digits after # also get 0xFF; surrounding spaces
  // are trimmed; no digits, more than eight digits or a non-hex digit give nullopt.
  const Case cases[] = {
      {L"0x00F04133", 0xFFF04133},  // alpha 0: opaque
      {L"0x80FF0000", 0x80FF0000},
      {L"#FF222222", 0xFF222222},
      {L"#9B999E", 0xFF9B999E},
      {L" 0x0051a33c ", 0xFF51A33C},
      {L"red", std::nullopt},
      {L"0x", std::nullopt},
      {L"0x123456789", std::nullopt},
      {L"0xGG", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseColor(c.text), c.expected) << ToUtf8(c.text);
  }
}

TEST(ParseRect, MissingPartsAreZeroAndSpacesAllowed) {
  EXPECT_EQ(ParseRect(L"258, 160,328,190"), (Rect{258, 160, 328, 190}));
  // Absent trailing parts are zero, so "5,6" fills only left and top.
  EXPECT_EQ(ParseRect(L"5,6"), (Rect{5, 6, 0, 0}));
  // Negative parts are kept as written; edges are not reordered.
  EXPECT_EQ(ParseRect(L"-3,0,10,-1"), (Rect{-3, 0, 10, -1}));
  EXPECT_EQ(ParseSize(L"105,90"), (Size{105, 90}));
}

TEST(ParseAttributeList, KeepsInnerQuotesOfImageStrings) {
  // Outer double quotes delimit each value, single quotes inside stay part of it, spaces around
  // '=' are skipped, and a backslash-escaped double quote becomes a literal quote.
  const auto pairs = ParseAttributeList(
      L"bkimage=\"file='error.png'\" textcolor = \"0x00F04133\" name=\"a\\\"b\"");
  ASSERT_EQ(pairs.size(), 3u);
  EXPECT_EQ(pairs[0].first, L"bkimage");
  EXPECT_EQ(pairs[0].second, L"file='error.png'");
  EXPECT_EQ(pairs[1].first, L"textcolor");
  EXPECT_EQ(pairs[1].second, L"0x00F04133");
  EXPECT_EQ(pairs[2].second, L"a\"b");
}

TEST(ParseImageSpec, ReadsKeysWithSpacesAndBareNames) {
  const ImageSpec spec = ParseImageSpec(
      L"file = 'LoginFrame\\editinputnick.png' source='0,0,260,40' corner = '4,4,4,4' "
      L"dest='1,2,3,4' fade='128' hole='true'");
  EXPECT_EQ(spec.file, L"LoginFrame\\editinputnick.png");
  EXPECT_EQ(spec.source, (Rect{0, 0, 260, 40}));
  EXPECT_EQ(spec.dest, (Rect{1, 2, 3, 4}));
  EXPECT_EQ(spec.corner, (Rect{4, 4, 4, 4}));
  EXPECT_EQ(spec.fade, 128);
  EXPECT_TRUE(spec.hole);

  // Text with no key='value' form is taken whole as the file name, leaving the optional rectangles
  // unset.
  const ImageSpec bare = ParseImageSpec(L"LoginFrame/usernamenor.png");
  EXPECT_EQ(bare.file, L"LoginFrame/usernamenor.png");
  EXPECT_FALSE(bare.source.has_value());
}

TEST(Utf8, RoundTripsChineseAndReplacesBrokenBytes) {
  const std::wstring text = L"当前客户端被迫下线|您的账号";
  EXPECT_EQ(FromUtf8(ToUtf8(text)), text);
  // The two bytes after 'a' form no complete sequence, and each one becomes its own U+FFFD.
  EXPECT_EQ(FromUtf8("a\xE5\xBD"), L"a\uFFFD\uFFFD");
}

TEST(EqualsNoCase, FoldsEveryLetter) {
  const struct {
    const wchar_t* a;
    const wchar_t* b;
    bool equal;
  } cases[] = {
      {L"Center", L"CENTER", true}, {L"Ärger", L"äRGER", true}, {L"Кнопка", L"кнопка", true},
      {L"left", L"lefts", false},   {L"ä", L"a", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(EqualsNoCase(c.a, c.b), c.equal) << testing::PrintToString(std::wstring(c.a));
}

}  // namespace
}  // namespace ui
