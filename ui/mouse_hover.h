// TrackMouseEvent with TME_HOVER | TME_LEAVE for the sliding windows: the host reports
// moves and the leaving; a hover is a pointer that rests `hoverMs` inside the window after
// its last move.
#pragma once

#include "platform/ui/window_constants.h"

namespace client_ui {

inline constexpr ui::UINT WM_MOUSEHOVER = 0x02A1;

class HoverTracker {
 public:
  explicit HoverTracker(unsigned hoverMs) : hoverMs_(hoverMs) {}
  // WM_MOUSEMOVE: the hover time starts again.
  void Track(win::HWND window);
  // WM_TIMER: true when it was the hover timer; it then posts WM_MOUSEHOVER once.
  bool OnTimer(win::HWND window, ui::WPARAM id);
  // WM_MOUSELEAVE: no hover until the next move.
  void Cancel(win::HWND window);

 private:
  static constexpr win::UINT_PTR kHoverTimer = 0x7F01;
  unsigned hoverMs_;
};

}  // namespace client_ui
