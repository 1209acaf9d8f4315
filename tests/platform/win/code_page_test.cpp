#include "platform/win/code_page.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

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

namespace {

TEST(CodePage, CutOffSequenceAtTheEndIsOneReplacement) {
  EXPECT_EQ(win::DecodeCodePage(win::kCodePageUtf8, "a\xE4\xB8"), L"a\uFFFD");
  EXPECT_EQ(win::DecodeCodePage(win::kCodePageUtf8, "\xE4\xB8" "b"), L"\uFFFD\uFFFD" L"b");
}

TEST(CodePage, ResultsLongerThanTheFirstGuessGrow) {
  // Every character needs three UTF-8 bytes (more than the first guess for a wide text).
  std::wstring text(100000, L'\u4E2D');
  const std::string utf8 = win::EncodeCodePage(win::kCodePageUtf8, text);
  EXPECT_EQ(utf8.size(), 300000u);
  EXPECT_EQ(win::DecodeCodePage(win::kCodePageUtf8, utf8), text);
  std::wstring emoji;
  for (int i = 0; i < 1000; ++i) emoji += L"\U0001F600x";
  EXPECT_EQ(win::DecodeCodePage(54936, win::EncodeCodePage(54936, emoji)), emoji);
}

TEST(CodePage, StatefulCodePageEndsInItsInitialState) {
  // ISO-2022-JP (50220) shifts into JIS X 0208 for kanji and must shift back at the end
  // and before a default character.
  bool used_default = false;
  const std::string bytes = win::EncodeCodePage(50220, L"日\U0001F600本", '?', &used_default);
  if (bytes.empty()) GTEST_SKIP() << "iconv lacks ISO-2022-JP";
  EXPECT_TRUE(used_default);
  EXPECT_EQ(bytes, "\x1B$BF|\x1B(B?\x1B$BK\\\x1B(B");
  EXPECT_EQ(win::DecodeCodePage(50220, bytes), L"日?本");
}

}  // namespace

namespace {

// ASCII text takes a shortcut in the ASCII-compatible code pages; it must give what the
// converter gives, embedded NULs and the last ASCII character included.
TEST(CodePage, AsciiTextConvertsAsEveryOtherText) {
  const std::string bytes("a\0~\x7F" "b", 5);
  const std::wstring wide(L"a\0~\x7F" L"b", 5);
  for (unsigned code_page : {win::kCodePageUtf8, win::kCodePageGbk, win::kCodePageAnsi}) {
    SCOPED_TRACE(code_page);
    EXPECT_EQ(win::DecodeCodePage(code_page, bytes), wide);
    bool used_default = true;
    EXPECT_EQ(win::EncodeCodePage(code_page, wide, '?', &used_default), bytes);
    EXPECT_FALSE(used_default);
  }
  // One non-ASCII character anywhere takes the converter path.
  EXPECT_EQ(win::DecodeCodePage(win::kCodePageUtf8, "abc\xC3\xA9"), L"abc\u00E9");
  EXPECT_EQ(win::EncodeCodePage(win::kCodePageGbk, L"abc中"), "abc\xD6\xD0");
  // A code page where ASCII bytes mean other characters is not shortcut.
  const std::wstring ebcdic = win::DecodeCodePage(37, "\x40");  // a space in EBCDIC
  if (!ebcdic.empty()) {
    EXPECT_EQ(ebcdic, L" ");
  }
}

}  // namespace

namespace {

// Converts at the end of its thread, after the converters of the thread may be gone.
struct ConvertsWhenDestroyed {
  std::wstring* result;
  ~ConvertsWhenDestroyed() {
    *result = win::DecodeCodePage(936, win::EncodeCodePage(936, L"下载日志", '?', nullptr));
  }
};

TEST(CodePage, ConvertsInDestructorsThatRunAfterTheThreadsConverters) {
  std::wstring result;
  std::thread([&result] {
    // Made first, so destroyed last: after the converters made by the first conversion.
    thread_local ConvertsWhenDestroyed late{&result};
    EXPECT_EQ(win::DecodeCodePage(936, win::EncodeCodePage(936, L"游戏", '?', nullptr)), L"游戏");
  }).join();
  EXPECT_EQ(result, L"下载日志");
}

}  // namespace
