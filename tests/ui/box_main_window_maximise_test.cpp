// The main window's maximise button follows the window's state, whether the button or the
// window manager (caption double-click, a key) maximised or restored it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/button.h"
#include "platform/ui/window_constants.h"
#include "platform/win/window_manager.h"
#include "tests/ui/main_window_support.h"

namespace client_ui {
namespace {

// How one step changes the window: the button's own click, or the host reporting a new state as
// the window manager would.
enum class Step { kClick, kManagerMaximises, kManagerRestores };

// `zoomedAfter[i]` is the expected state after `steps[i]`, so both lists must have the same
// length.
struct MaximiseCase {
  const char* name;
  std::vector<Step> steps;
  std::vector<bool> zoomedAfter;  // the window's state after each step
};

class MaximiseButtonTest : public MainWindowTest, public testing::WithParamInterface<MaximiseCase> {
 protected:
  // What the display host does when the screen changes the window's state.
  void ManagerSets(bool maximised) {
    // Changes the show state the way the host would, then sends the WM_SIZE the window manager
    // would send (restored or maximised, with a 1100x700 client size). Pump runs anything the
    // window posts in reply before the checks.
    const win::HWND hwnd = window_->GetHWND();
    ASSERT_TRUE(win::SetShowStateFromHost(hwnd, false, maximised));
    win::SendMessageW(hwnd, ui::WM_SIZE, maximised ? ui::SIZE_MAXIMIZED : ui::SIZE_RESTORED,
                      ui::MakePointParam(1100, 700));
    Pump();
  }
  // Yields an empty string when the control is missing or is not a Button, so the comparison fails
  // instead of crashing.
  std::wstring ButtonPicture() {
    auto* button = dynamic_cast<ui::Button*>(window_->Find(L"maxButton"));
    return button == nullptr ? std::wstring() : button->GetNormalImage();
  }
};

TEST_P(MaximiseButtonTest, TheButtonShowsAndTogglesTheWindowsState) {
  const MaximiseCase& c = GetParam();
  Open();
  // Starts every case from a shown, normal window, whose button shows max1.
  win::ShowWindow(window_->GetHWND(), win::SW_SHOWNORMAL);
  ASSERT_EQ(ButtonPicture(), L"file='max1.png' source='0,0,24,24'");
  for (std::size_t i = 0; i < c.steps.size(); ++i) {
    switch (c.steps[i]) {
      case Step::kClick: Click(L"maxButton"); break;
      case Step::kManagerMaximises: ManagerSets(true); break;
      case Step::kManagerRestores: ManagerSets(false); break;
    }
    const bool zoomed = c.zoomedAfter[i];
    EXPECT_EQ(win::IsZoomed(window_->GetHWND()), zoomed) << "step " << i;
    // The picture must match the real state after every step, whoever caused it: max2 while
    // zoomed, max1 otherwise.
    EXPECT_EQ(ButtonPicture(), zoomed ? L"file='max2.png' source='0,0,24,24'" : L"file='max1.png' source='0,0,24,24'")
        << "step " << i;
  }
}

// The mixed cases check that a click toggles from the window's current state. For example, in the
// third case the click after the manager's restore maximises again instead of undoing the button's
// own earlier maximise.
INSTANTIATE_TEST_SUITE_P(
    Steps, MaximiseButtonTest,
    testing::Values(MaximiseCase{"ButtonMaximisesAndRestores", {Step::kClick, Step::kClick}, {true, false}},
                    MaximiseCase{"ManagerMaximisesThenButtonRestores",
                                 {Step::kManagerMaximises, Step::kClick},
                                 {true, false}},
                    MaximiseCase{"ButtonMaximisesManagerRestoresButtonMaximises",
                                 {Step::kClick, Step::kManagerRestores, Step::kClick},
                                 {true, false, true}},
                    MaximiseCase{"ManagerMaximisesAndRestores",
                                 {Step::kManagerMaximises, Step::kManagerRestores},
                                 {true, false}}),
    [](const testing::TestParamInfo<MaximiseCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace client_ui
