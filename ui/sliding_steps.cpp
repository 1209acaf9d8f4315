/*
 * Steps the motion of the three sliding windows, with no windows involved. Each struct keeps a
 * state that goes from opening to open to closing, plus a visible flag that a step sets to 0 when
 * the motion ends. The windows call Step once per worker tick, and the pointer handlers call
 * OnHover, OnLeave and RequestClose between ticks. Notices and panels track a fraction of their
 * full size; toasts track an x position and share one dwell counter.
 */
#include "ui/sliding_steps.h"

#include <algorithm>

namespace client_ui {

int toastDwellMs = 0;

namespace {
constexpr int kToastDwellLimitMs = 6000;
constexpr int kToastStepPixels = 10;
constexpr int kToastTickMs = 10;
constexpr int kToastBottomGap = 40;
}  // namespace

void NoticeSlide::Step() {
  if (state == kSlideOpening) {
    // Opening from 0 jumps straight to 0.5 at the first step and then gains 0.09 per step: 0.5,
    // 0.59 … 0.95, then 1.04 is clamped to 1 and the state becomes open.
    progress += 0.09f;
    if (progress > 1) {
      progress = 1;
      state = kSlideOpen;
    } else if (progress < 0.5f) {
      progress = 0.5f;
    }
  } else if (state == kSlideClosing) {
    progress -= 0.09f;
    if (progress <= 0.5f) {
      // At the end of a close the state and progress go back to their opening values, and the 0 in
      // visible stops further steps.
      state = kSlideOpening;
      visible = 0;
      progress = 0.5f;
    }
  }
}

ui::Rect NoticeSlide::Placement(int W0, int H0, int PW, int PH) const {
  // Example: W0=200, PW=800, H0=100, PH=600, progress 0.5 gives x=700 and width 100, so the
  // rectangle is {700,500,800,600} with its right edge fixed to the parent's.
  const int x = static_cast<int>(static_cast<float>(PW) - static_cast<float>(W0) * progress);
  const int width = static_cast<int>(static_cast<float>(W0) * progress);
  const int y = PH - H0;
  return {x, y, x + width, y + H0};
}

void PanelSlide::Step() {
  if (state == kSlideOpening) {
    // From 0 the progress is clamped to 0.05 at the first step and then rises by 0.03 per step, so
    // about 33 steps (about 330 ms at 10 ms ticks) bring it past 1.
    progress += 0.03f;
    if (progress > 1) {
      progress = 1;
      state = kSlideOpen;
    } else if (progress < 0.05f) {
      progress = 0.05f;
    }
  } else if (state == kSlideClosing) {
    progress -= 0.03f;
    if (progress <= 0.05f) {
      progress = 0.05f;
      state = kSlideOpening;
      visible = 0;
    }
  }
}

ui::Rect PanelSlide::Placement(int W0, int H0, int PW, int PH) const {
  const int x = PW - W0;
  // Example: PH=600, H0=300, progress 0.05 gives y=585, so 15 pixels show above the bottom of the
  // parent.
  const int y = static_cast<int>(static_cast<float>(PH) - static_cast<float>(H0) * progress);
  return {x, y, x + PW, y + PH};
}

ui::Rect PanelSlide::Shown(int W0, int H0, int PW, int PH) const {
  return Placement(W0, H0, PW, PH).Intersect({0, 0, PW, PH});
}

void PanelSlide::OnHover() {
  // Hover sends a closing panel back to opening from its current progress, unless a close was
  // requested.
  if (state == kSlideClosing && !closeRequested) state = kSlideOpening;
}

void PanelSlide::OnLeave() {
  if (state == kSlideOpen) state = kSlideClosing;
}

void PanelSlide::RequestClose() {
  state = kSlideClosing;
  closeRequested = true;
}

void ToastSlide::Step(int screenRight, int w, bool cursorOver) {
  if (state == kSlideOpening) {
    toastDwellMs = 0;
    // Example: screenRight 1920, w 300: x moves left 10 px per tick from 1920 until it reaches
    // 1620, which takes 30 ticks, and the next tick opens the toast.
    if (x > screenRight - w) {
      x -= kToastStepPixels;
    } else {
      state = kSlideOpen;
    }
  } else if (state == kSlideOpen) {
    if (!cursorOver) {
      // Dwell time is counted in ticks rather than measured: 600 ticks without the cursor over the
      // toast make up the 6000 ms before it closes.
      toastDwellMs += kToastTickMs;
      if (toastDwellMs >= kToastDwellLimitMs) state = kSlideClosing;
    }
  } else if (state == kSlideClosing) {
    // A closing toast waits while the cursor rests on it, unless the close was requested.
    if (!cursorOver || closeRequested) {
      toastDwellMs = 0;
      if (x < screenRight) x += kToastStepPixels;
      if (x >= screenRight) visible = 0;
    }
  }
}

void ToastSlide::OnHover() {
  if (state == kSlideClosing && !closeRequested) state = kSlideOpening;
}

void ToastSlide::OnLeave() {
  if (state == kSlideOpen) state = kSlideClosing;
}

void ToastSlide::RequestClose() {
  state = kSlideClosing;
  closeRequested = true;
}

ui::Point ToastStartPosition(const ui::Rect& screen, const ui::Rect& workArea, int h) {
  // Example: screen bottom 1080, work-area bottom 1000, h 200 gives bottom min(1040, 1000)=1000,
  // so the start point is (right, 800).
  const int bottom = workArea.IsEmpty() ? screen.bottom - kToastBottomGap
                                        : std::min(screen.bottom - kToastBottomGap, workArea.bottom);
  const int right = workArea.IsEmpty() ? screen.right : std::min(screen.right, workArea.right);
  return {right, bottom - h};
}

}  // namespace client_ui
