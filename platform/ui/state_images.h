// The pictures a control shows for its states.
#pragma once

#include <string>
#include <string_view>

namespace ui {

struct StateImages {
  // Which of the hot and focused pictures wins when both states apply.
  enum class Precedence { kHotFirst, kFocusFirst };

  struct State {
    bool enabled = true;
    bool pushed = false;
    bool hot = false;
    bool focused = false;
  };

  // The picture of the first state that applies and has one: disabled, pushed, then hot and
  // focused in `precedence`; else the normal picture.
  std::wstring_view Pick(const State& state, Precedence precedence) const;

  std::wstring normal;
  std::wstring hot;
  std::wstring pushed;
  std::wstring focused;
  std::wstring disabled;
};

}  // namespace ui
