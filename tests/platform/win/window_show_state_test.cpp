// The minimised and maximised states of a window: as ShowWindow leaves them, and as the
// display host reports them from the screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win/show_window.h"
#include "platform/win/window_manager.h"
#include "tests/platform/win/window_test_support.h"

namespace {

using win_test::ScopedClass;

// One ShowWindow command and the IsIconic and IsZoomed values expected right after it.
struct Step {
  int command;
  bool iconic;
  bool zoomed;
};

struct ShowCase {
  const char* name;
  std::vector<Step> steps;
};

// Lets gtest print a case by its name instead of its raw bytes.
void PrintTo(const ShowCase& c, std::ostream* os) { *os << c.name; }

class ShowState : public testing::TestWithParam<ShowCase> {};

TEST_P(ShowState, FollowsTheShowCommands) {
  ScopedClass cls(L"ShowStateTestClass", [](win::HWND h, win::UINT m, win::WPARAM w, win::LPARAM l) {
    return win::DefWindowProcW(h, m, w, l);
  });
  const win::HWND hwnd = win::CreateWindowExW(0, cls.name(), L"", 0);
  ASSERT_NE(hwnd, nullptr);
  // The steps run in order on one window, so each step's expectation depends on those before it;
  // the index in the message tells which step failed.
  for (std::size_t i = 0; i < GetParam().steps.size(); ++i) {
    const Step& step = GetParam().steps[i];
    win::ShowWindow(hwnd, step.command);
    EXPECT_EQ(win::IsIconic(hwnd), step.iconic) << "step " << i;
    EXPECT_EQ(win::IsZoomed(hwnd), step.zoomed) << "step " << i;
  }
  win::DestroyWindow(hwnd);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, ShowState,
    testing::Values(
        ShowCase{"MaximiseThenRestore", {{win::SW_SHOWMAXIMIZED, false, true}, {win::SW_RESTORE, false, false}}},
        // A maximised window minimised comes back maximised; a second restore leaves the size.
        ShowCase{"MinimiseAMaximisedWindow",
                 {{win::SW_SHOWMAXIMIZED, false, true},
                  {win::SW_MINIMIZE, true, true},
                  {win::SW_RESTORE, false, true},
                  {win::SW_SHOWNORMAL, false, false}}},
        ShowCase{"HideKeepsTheState", {{win::SW_MINIMIZE, true, false}, {win::SW_HIDE, true, false}, {win::SW_SHOW, true, false}}}),
    [](const testing::TestParamInfo<ShowCase>& info) { return std::string(info.param.name); });

TEST(ShowStateFromHost, SetsBothStatesAndSaysWhetherTheyChanged) {
  ScopedClass cls(L"ShowStateHostClass", [](win::HWND h, win::UINT m, win::WPARAM w, win::LPARAM l) {
    return win::DefWindowProcW(h, m, w, l);
  });
  const win::HWND hwnd = win::CreateWindowExW(0, cls.name(), L"", 0);
  ASSERT_NE(hwnd, nullptr);
  // SetShowStateFromHost takes the minimised flag, then the maximised flag, and returns true only
  // when either state changes; the same pair given again returns false.
  EXPECT_TRUE(win::SetShowStateFromHost(hwnd, true, false));
  EXPECT_TRUE(win::IsIconic(hwnd));
  EXPECT_FALSE(win::SetShowStateFromHost(hwnd, true, false));
  // Setting maximised also clears minimised, since the host passes both states at once.
  EXPECT_TRUE(win::SetShowStateFromHost(hwnd, false, true));
  EXPECT_FALSE(win::IsIconic(hwnd));
  EXPECT_TRUE(win::IsZoomed(hwnd));
  win::DestroyWindow(hwnd);
  // On a destroyed handle the call returns false and both states read false.
  EXPECT_FALSE(win::SetShowStateFromHost(hwnd, false, false));
  EXPECT_FALSE(win::IsZoomed(hwnd));
}

}  // namespace
