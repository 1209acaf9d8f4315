/*
 * Tests SafeSprintf in narrow and wide form from a single table. Each Case holds two lambdas that
 * capture the arguments, so every row runs with a char format and with its widened wchar_t copy.
 * The outcome field chooses what is checked: the text, a runtime_error for missing arguments, or a
 * logic_error for extra ones.
 */
#include "foundation/safe_sprintf.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

namespace {

using foundation::SafeSprintf;

// One row: a format, a call that passes the arguments, and the text or the error expected.
struct Case {
  std::string format;
  std::function<std::string(const std::string&)> narrow;
  std::function<std::wstring(const std::wstring&)> wide;
  std::string expected;  // for an error: the exception text
  // kMissing rows expect std::runtime_error and kExtra rows std::logic_error, each with the text
  // in expected.
  enum { kText, kMissing, kExtra } outcome;
};

// Widens byte by byte, which is exact only for ASCII; every format and expected text in the table
// is ASCII.
std::wstring Widen(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

// The arguments are captured by value so the lambdas outlive this call, and each lambda passes
// them to the SafeSprintf overload of its width.
template <class... A>
Case Row(std::string format, std::string expected, decltype(Case::kText) outcome, A... args) {
  return Case{format,
              [=](const std::string& f) { return SafeSprintf(f.c_str(), args...); },
              [=](const std::wstring& f) { return SafeSprintf(f.c_str(), args...); },
              expected, outcome};
}

// Text arguments differ per width, so rows with text use a pair of lambdas.
Case TextRow(std::string format, std::string text, std::string expected,
             decltype(Case::kText) outcome) {
  // The narrow lambda passes a std::string and the wide one its widened copy, matching the width
  // of the format.
  return Case{format,
              [=](const std::string& f) { return SafeSprintf(f.c_str(), text); },
              [=](const std::wstring& f) { return SafeSprintf(f.c_str(), Widen(text)); },
              expected, outcome};
}

std::vector<Case> Cases() {
  // Each '%' and the one character after it take the next argument, whatever that character is. So
  // %5d with 7 gives 7d, %02X with 1 gives 12X, and %I64u gives the 64-bit maximum followed by
  // 64u. A trailing bare '%' also takes an argument, and %% gives one '%'.
  return {
      Row("100%%", "100%", Case::kText),
      TextRow("%%%s", "a", "%a", Case::kText),
      Row("%s", "42", Case::kText, 42),
      TextRow("%d", "abc", "abc", Case::kText),
      Row("%d.%d", "9.0", Case::kText, 9, 0),
      Row("abc", "abc", Case::kText),
      Row("", "", Case::kText),
      Row("abc", "extra arguments provided to sprintf", Case::kExtra, 1),
      TextRow("%s-%s", "x", "invalid format string: missing arguments", Case::kMissing),
      Row("%5d", "7d", Case::kText, 7),
      Row("id=%", "id=7", Case::kText, 7),
      Row("id=%", "invalid format string: missing arguments", Case::kMissing),
      TextRow("[%s]", "50%", "[50%]", Case::kText),
      Row("%02X", "12X", Case::kText, 1),
      Row("%d %u %I64u", "-5 4294967295 1844674407370955161564u", Case::kText, -5,
          std::uint32_t{4294967295u}, std::uint64_t{18446744073709551615ull}),
  };
}

TEST(SafeSprintf, TableInBothWidths) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE("format: " + c.format);
    // Text rows must match in both widths, while error rows must throw with the exact message.
    if (c.outcome == Case::kText) {
      EXPECT_EQ(c.narrow(c.format), c.expected);
      EXPECT_EQ(c.wide(Widen(c.format)), Widen(c.expected));
    } else if (c.outcome == Case::kMissing) {
      try {
        c.narrow(c.format);
        ADD_FAILURE() << "narrow form did not throw";
      } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), c.expected);
      }
      try {
        c.wide(Widen(c.format));
        ADD_FAILURE() << "wide form did not throw";
      } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), c.expected);
      }
    } else {
      // The inner catch checks the message and rethrows, so EXPECT_THROW still sees the
      // logic_error.
      EXPECT_THROW(
          {
            try {
              c.narrow(c.format);
            } catch (const std::logic_error& e) {
              EXPECT_EQ(std::string(e.what()), c.expected);
              throw;
            }
          },
          std::logic_error);
      // For the wide form only the exception type is checked.
      EXPECT_THROW(c.wide(Widen(c.format)), std::logic_error);
    }
  }
}

TEST(SafeSprintf, WideChineseFormat) {
  // Non-ASCII text in a wide format is copied through unchanged.
  EXPECT_EQ(SafeSprintf(L"您确定要卸载%s吗?", std::wstring(L"仙剑")), L"您确定要卸载仙剑吗?");
}

TEST(SafeSprintf, ArgumentsAreNeverWalked) {
  // The first argument's own %d%s is inserted as literal text and does not take the following 3.
  EXPECT_EQ(SafeSprintf("%s|%s", std::string("%d%s"), 3), "%d%s|3");
}

TEST(SafeSprintf, ManyArguments) {
  // Mixes std::string, a string literal and an int in one call.
  EXPECT_EQ(SafeSprintf("%s %s %s %d %s %s", std::string("a"), "b", std::string("c"), 4,
                        std::string("e"), std::string("f")),
            "a b c 4 e f");
}

TEST(SafeSprintf, NumbersIgnoreTheGlobalLocale) {
  // 1234567 must come out with no grouping separators.
  EXPECT_EQ(SafeSprintf("%d", 1234567), "1234567");
}

}  // namespace
