// Window-class names compare as Windows compares them: every letter folds, not only ASCII.
#include <gtest/gtest.h>

#include <string>

#include "platform/win/window_manager.h"
#include "platform/win/window_registry.h"
#include "tests/platform/win/window_test_support.h"

namespace {

// Builds a readable gtest label: each wide character below 0x80 is kept as the same byte and any
// other becomes '?', so "ÄrgerFenster" is labelled "?rgerFenster".
std::string Narrow(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

using namespace win;

// Window procedure for the test classes; every message goes to the default handling.
LRESULT Ignore(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

// One row of the table: the name a class is registered under, the name it is then looked up and
// registered again by, and whether the two must count as one class.
struct ClassCase {
  const wchar_t* registered;
  const wchar_t* asked;
  bool same;
};

TEST(WindowClassCase, EveryLetterFoldsInLookupsAndRegistration) {
  const ClassCase cases[] = {
      {L"MainFrame", L"MAINFRAME", true},
      {L"ÄrgerFenster", L"ärgerfenster", true},      // Latin-1
      {L"ΣΟΦΙΑΚλάση", L"σοφιακλάση", true},          // Greek
      {L"ОкноКласса", L"окнокласса", true},          // Cyrillic
      {L"VantoÉtéUI", L"VANTOÉTÉUI", true},
      {L"主窗口类", L"主窗口类", true},              // no case: equal as they stand
      {L"ÄrgerFenster", L"ArgerFenster", false},     // a different letter, not a case
      {L"主窗口类", L"主窗口", false},
  };
  for (const ClassCase& c : cases) {
    const std::string label = Narrow(c.registered) + " / " + Narrow(c.asked);
    // Checks the folding helper on its own first, then the same expectation through FindWindowW
    // and RegisterClassW.
    EXPECT_EQ(detail::FoldName(c.registered) == detail::FoldName(c.asked), c.same) << label;
    win_test::ScopedClass cls(c.registered, Ignore);
    HWND window = CreateWindowExW(0, c.registered, L"窗口", 0);
    ASSERT_NE(window, nullptr) << label;
    EXPECT_EQ(FindWindowW(c.asked, nullptr), c.same ? window : nullptr) << label;
    WNDCLASSW again;
    again.lpfnWndProc = Ignore;
    again.lpszClassName = c.asked;
    // The second registration must fail exactly when the names fold alike; when it succeeds, the
    // extra class is removed at once so the next row starts with only the scoped class.
    const ATOM second = RegisterClassW(again);
    EXPECT_EQ(second == 0, c.same) << label << ": a name differing only in case is the same class";
    if (second != 0) UnregisterClassW(c.asked);
    DestroyWindow(window);
  }
}

}  // namespace
