// The motion of the sliding windows, one step at a time, apart from their windows.
#pragma once

#include "platform/ui/geometry.h"

namespace client_ui {

// States of a sliding window.
inline constexpr int kSlideOpening = 0;
inline constexpr int kSlideOpen = 1;
inline constexpr int kSlideClosing = 2;

// The notice that widens out of its parent's bottom-right corner.
struct NoticeSlide {
  int state = kSlideOpening;
  int visible = 1;
  float progress = 0;

  void Step();
  // MoveWindow's rectangle in the parent's client coordinates; W0 x H0 is the full size,
  // PW x PH the parent's client size.
  ui::Rect Placement(int W0, int H0, int PW, int PH) const;
};

// The panel that rises out of its parent's bottom-right corner.
struct PanelSlide {
  int state = kSlideOpening;
  int visible = 1;
  float progress = 0;
  bool closeRequested = false;

  void Step();
  // MoveWindow's rectangle in the parent's client coordinates (the parent clips it).
  ui::Rect Placement(int W0, int H0, int PW, int PH) const;
  // The part that shows: the placement clipped by the parent's client area.
  ui::Rect Shown(int W0, int H0, int PW, int PH) const;
  void OnHover();
  void OnLeave();
  void RequestClose();
};

// The milliseconds that the open toast has stood without the cursor over it; one for the
// whole process, shared by every toast.
extern int toastDwellMs;

// The toast that slides in from the right edge of the screen and out again.
struct ToastSlide {
  int state = kSlideOpening;
  int visible = 1;
  bool closeRequested = false;
  int x = 0;
  int y = 0;

  // `screenRight` is the x just off the right edge, `w` the toast's width.
  void Step(int screenRight, int w, bool cursorOver);
  void OnHover();
  void OnLeave();
  void RequestClose();
};

// Where the toast starts: just off the right edge of the screen, 40 pixels above the
// screen's bottom and never lower than the top of a panel or dock (the work area's bottom).
ui::Point ToastStartPosition(const ui::Rect& screen, const ui::Rect& workArea, int h);

}  // namespace client_ui
