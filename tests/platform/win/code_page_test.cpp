#include "platform/win/code_page.h"

#include <gtest/gtest.h>

namespace {

TEST(CodePage, GbkRoundTripOfChinese) {
  const std::string gbk = win::EncodeCodePage(win::kCodePageAnsi, L"中国");
  EXPECT_EQ(gbk, "\xD6\xD0\xB9\xFA");
  EXPECT_EQ(win::DecodeCodePage(win::kCodePageAnsi, gbk), L"中国");
}

TEST(CodePage, InvalidBytesBecomeReplacementCharacters) {
  EXPECT_EQ(win::DecodeCodePage(win::kCodePageUtf8, "a\xFF" "b"), L"a\uFFFD" L"b");
  // A GBK lead byte at the very end has no trail byte.
  EXPECT_EQ(win::DecodeCodePage(936, "x\xD6"), L"x\uFFFD");
}

TEST(CodePage, UnencodableCharactersBecomeTheDefaultCharacter) {
  bool used_default = false;
  EXPECT_EQ(win::EncodeCodePage(936, L"a\U0001F600b", '?', &used_default), "a?b");
  EXPECT_TRUE(used_default);
  std::string out;
  EXPECT_FALSE(win::EncodeCharStrict(936, U'\U0001F600', out));
  EXPECT_TRUE(out.empty());
}

TEST(CodePage, AnsiCodePageIsConfigurable) {
  EXPECT_EQ(win::GetACP(), 936u);
  ASSERT_TRUE(win::SetAnsiCodePage(1252));
  EXPECT_EQ(win::EncodeCodePage(win::kCodePageAnsi, L"\u00E9"), "\xE9");
  EXPECT_FALSE(win::SetAnsiCodePage(4242));
  EXPECT_EQ(win::GetACP(), 1252u);
  ASSERT_TRUE(win::SetAnsiCodePage(936));
}

TEST(CodePage, LongTextCrossesBufferBoundaries) {
  std::wstring text;
  for (int i = 0; i < 5000; ++i) text += L"中a";
  const std::string gbk = win::EncodeCodePage(936, text);
  EXPECT_EQ(gbk.size(), 15000u);
  EXPECT_EQ(win::DecodeCodePage(936, gbk), text);
}

}  // namespace
