// Which state picture a control shows.
#include "platform/ui/state_images.h"

#include <gtest/gtest.h>

#include <string>

namespace ui {
namespace {

using Precedence = StateImages::Precedence;

TEST(StateImages, PicksTheFirstStateThatAppliesAndHasAPicture) {
  const StateImages all{L"normal", L"hot", L"pushed", L"focused", L"disabled"};
  StateImages only_normal;
  only_normal.normal = L"normal";
  struct Case {
    const StateImages& images;
    StateImages::State state;
    Precedence precedence;
    std::wstring expected;
  };
  // The state fields read as enabled, pushed, hot and focused, the order the failure message
  // prints them. Disabled wins over everything, pushed beats hot and focused, and the precedence
  // decides only when hot and focused are both set.
  const Case cases[] = {
      {all, {}, Precedence::kHotFirst, L"normal"},
      {all, {false, true, true, true}, Precedence::kHotFirst, L"disabled"},
      {all, {true, true, true, true}, Precedence::kFocusFirst, L"pushed"},
      {all, {true, false, true, true}, Precedence::kHotFirst, L"hot"},
      {all, {true, false, true, true}, Precedence::kFocusFirst, L"focused"},
      {all, {true, false, false, true}, Precedence::kHotFirst, L"focused"},
      {all, {true, false, true, false}, Precedence::kFocusFirst, L"hot"},
      // A state without a picture leaves the choice to the next one.
      {only_normal, {false, true, true, true}, Precedence::kHotFirst, L"normal"},
  };
  // Pick returns the picture name, so each case compares the chosen state's string directly.
  for (const Case& c : cases) {
    EXPECT_EQ(c.images.Pick(c.state, c.precedence), c.expected)
        << c.state.enabled << c.state.pushed << c.state.hot << c.state.focused;
  }
}

}  // namespace
}  // namespace ui
