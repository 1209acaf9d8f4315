/*
 * Checks conversions between UTF-8, wide and ANSI text. The tests cover round trips of one Chinese
 * word, empty and null input, stopping at an embedded NUL, replacement of undecodable bytes and
 * unmappable characters, following a change of the ANSI code page, and calls from four threads at
 * once. The ANSI expectations hold only while the ANSI code page reads kChineseGbk as those two
 * characters, which is why AnsiFollowsTheConfiguredCodePage ends by setting 936 again.
 */
#include "foundation/text_conversions.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/win/code_page.h"

namespace foundation {
namespace {

const std::string kChineseUtf8 = "\xE4\xB8\xAD\xE5\x9B\xBD";  // 中国
// The same two characters in the ANSI code page; the tests check it against both the wide and the
// UTF-8 form.
const std::string kChineseGbk = "\xD6\xD0\xB9\xFA";

TEST(TextConversions, ChineseInEveryDirection) {
  EXPECT_EQ(Utf8ToWide(kChineseUtf8), L"中国");
  EXPECT_EQ(WideToUtf8(L"中国"), kChineseUtf8);
  EXPECT_EQ(AnsiToWide(kChineseGbk), L"中国");
  EXPECT_EQ(WideToAnsi(L"中国"), kChineseGbk);
  EXPECT_EQ(Utf8ToAnsi(kChineseUtf8), kChineseGbk);
  // The const char* overload must give the same bytes as the std::string one.
  EXPECT_EQ(Utf8ToAnsi(kChineseUtf8.c_str()), kChineseGbk);
}

TEST(TextConversions, EmptyAndNullInputsGiveEmptyResults) {
  EXPECT_EQ(Utf8ToWide(""), L"");
  // The casts pick the pointer overloads, so a null pointer itself is tested rather than an empty
  // string.
  EXPECT_EQ(Utf8ToWide(static_cast<const char*>(nullptr)), L"");
  EXPECT_EQ(WideToUtf8(static_cast<const wchar_t*>(nullptr)), "");
  EXPECT_EQ(AnsiToWide(std::string()), L"");
  EXPECT_EQ(WideToAnsi(std::wstring()), "");
  EXPECT_EQ(Utf8ToAnsi(static_cast<const char*>(nullptr)), "");
}

TEST(TextConversions, StringOverloadsStopAtTheFirstNul) {
  // The explicit length keeps the NUL and what follows inside the string; conversion still ends at
  // the NUL, so 5 characters give 2.
  EXPECT_EQ(Utf8ToWide(std::string("ab\0cd", 5)), L"ab");
  EXPECT_EQ(WideToUtf8(std::wstring(L"ab\0cd", 5)), "ab");
  EXPECT_EQ(AnsiToWide(std::string("\xD6\xD0\0x", 4)), L"中");
  EXPECT_EQ(WideToAnsi(std::wstring(L"中\0x", 3)), "\xD6\xD0");
  // A NUL at the very start gives an empty result although three more bytes follow.
  EXPECT_EQ(Utf8ToAnsi(std::string("\0abc", 4)), "");
}

TEST(TextConversions, BadInputBecomesReplacementAndMissingCharactersQuestionMarks) {
  // The literals are split so that \xFF is not read together with the following b as one hex
  // escape.
  EXPECT_EQ(Utf8ToWide("a\xFF" "b"), L"a\uFFFD" L"b");
  // A lead byte with no trail byte at the end of input also becomes U+FFFD.
  EXPECT_EQ(AnsiToWide("x\xD6"), L"x\uFFFD");
  // A character outside the ANSI code page becomes a single '?' for the whole character.
  EXPECT_EQ(WideToAnsi(L"a\U0001F600b"), "a?b");
  // U+FFFD itself is not in GBK either.
  EXPECT_EQ(Utf8ToAnsi("\xE4\xB8\xAD\xFF"), "\xD6\xD0?");
  EXPECT_EQ(WideToUtf8(L"\U0001F600"), "\xF0\x9F\x98\x80");
}

TEST(TextConversions, AnsiFollowsTheConfiguredCodePage) {
  // Switches the process's ANSI code page; every later ANSI conversion in this test follows it.
  ASSERT_TRUE(win::SetAnsiCodePage(1252));
  EXPECT_EQ(WideToAnsi(L"caf\u00E9"), "caf\xE9");
  EXPECT_EQ(AnsiToWide("caf\xE9"), L"caf\u00E9");
  win::SetFileApisToOEM();  // the OEM code page is the ANSI one here
  EXPECT_EQ(AnsiToWide("caf\xE9"), L"caf\u00E9");
  // File APIs go back to ANSI before the code page changes again, so later tests start from the
  // usual setting.
  win::SetFileApisToANSI();
  ASSERT_TRUE(win::SetAnsiCodePage(936));
  EXPECT_EQ(WideToAnsi(L"caf\u00E9"), "caf\xA8\xA6");  // GBK has it too
}

TEST(TextConversions, SafeOnManyThreadsAtOnce) {
  std::vector<std::thread> threads;
  // One counter per thread, so no thread writes another's slot and no lock is needed.
  std::vector<int> failures(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t, &failures] {
      for (int i = 0; i < 2000; ++i) {
        // 4 threads of 2000 iterations each give 16000 conversions in every direction, all running
        // at the same time.
        if (WideToAnsi(Utf8ToWide(kChineseUtf8)) != kChineseGbk) ++failures[t];
        if (WideToUtf8(AnsiToWide(kChineseGbk)) != kChineseUtf8) ++failures[t];
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures, std::vector<int>(4, 0));
}

}  // namespace
}  // namespace foundation
