/*
 * Picks one of a control's state pictures; a state applies only when it is set and its picture is
 * non-empty.
 */
#include "platform/ui/state_images.h"

namespace ui {

std::wstring_view StateImages::Pick(const State& state, Precedence precedence) const {
  if (!state.enabled && !disabled.empty()) return disabled;
  if (state.pushed && !pushed.empty()) return pushed;
  const bool hot_first = precedence == Precedence::kHotFirst;
  const bool first_applies = hot_first ? state.hot : state.focused;
  const std::wstring& first = hot_first ? hot : focused;
  const bool second_applies = hot_first ? state.focused : state.hot;
  const std::wstring& second = hot_first ? focused : hot;
  // With kFocusFirst, a control that is both hot and focused but has an empty focused picture
  // shows the hot one.
  if (first_applies && !first.empty()) return first;
  if (second_applies && !second.empty()) return second;
  return normal;
}

}  // namespace ui
