// The motion of the sliding windows step by step, and where the toast starts.
#include "ui/sliding_steps.h"

#include <gtest/gtest.h>

#include <vector>

namespace client_ui {
namespace {

TEST(NoticeSlide, WidensFromHalfToFullInSevenStepsAtTheParentsCorner) {
  NoticeSlide slide;
  const int W0 = 260, H0 = 70, PW = 800, PH = 600;
  // Each step adds 0.09: 0.5 + 5 × 0.09 = 0.95, and the seventh step is capped at 1.0 instead of
  // 1.04.
  const std::vector<float> progress = {0.5f, 0.59f, 0.68f, 0.77f, 0.86f, 0.95f, 1.0f};
  for (size_t i = 0; i < progress.size(); ++i) {
    slide.Step();
    EXPECT_NEAR(slide.progress, progress[i], 1e-5) << "step " << i + 1;
    // Anchored at the parent's bottom-right corner: at step 1, 800 − 260 × 0.5 = 670 and the width
    // is 130.
    const ui::Rect r = slide.Placement(W0, H0, PW, PH);
    // x and width are truncated from the float products.
    EXPECT_EQ(r.left, static_cast<int>(PW - W0 * slide.progress)) << "step " << i + 1;
    EXPECT_EQ(r.Width(), static_cast<int>(W0 * slide.progress)) << "step " << i + 1;
    EXPECT_EQ(r.top, PH - H0);
    EXPECT_EQ(r.Height(), H0);
    EXPECT_EQ(slide.state, i + 1 < progress.size() ? kSlideOpening : kSlideOpen) << "step " << i + 1;
  }
  EXPECT_EQ(slide.Placement(W0, H0, PW, PH), (ui::Rect{PW - W0, PH - H0, PW, PH}));
  // Built directly at progress 0.5, a slide is placed like the first step.
  EXPECT_EQ((NoticeSlide{kSlideOpening, 1, 0.5f}.Placement(W0, H0, PW, PH)), (ui::Rect{670, 530, 800, 600}));
  // Open, it stands still.
  slide.Step();
  EXPECT_FLOAT_EQ(slide.progress, 1.0f);
}

// Closing takes 0.09 a step from 1.0: 0.91, 0.82, 0.73, 0.64, 0.55, and the sixth step, which
// would reach 0.46, ends hidden at 0.5 and ready to open again.
TEST(NoticeSlide, ClosingNarrowsThenEndsAtHalfWidth) {
  NoticeSlide slide;
  for (int i = 0; i < 7; ++i) slide.Step();
  slide.state = kSlideClosing;
  int steps = 0;
  // The caps on this loop and the later ones stop a slide that never hides from hanging the test.
  while (slide.visible != 0 && steps < 20) {
    slide.Step();
    ++steps;
  }
  EXPECT_EQ(steps, 6);
  EXPECT_FLOAT_EQ(slide.progress, 0.5f);
  EXPECT_EQ(slide.state, kSlideOpening);
}

TEST(PanelSlide, RisesFromFivePercentInStepsOfThree) {
  PanelSlide slide;
  const int W0 = 240, H0 = 180, PW = 1000, PH = 640;
  slide.Step();
  // The first step gives 0.05 of the 180-pixel height, so 9 pixels show.
  EXPECT_FLOAT_EQ(slide.progress, 0.05f);
  EXPECT_EQ(slide.Placement(W0, H0, PW, PH), (ui::Rect{PW - W0, PH - 9, PW - W0 + PW, PH - 9 + PH}));
  // What shows is the top of the panel in the parent's bottom-right corner.
  EXPECT_EQ(slide.Shown(W0, H0, PW, PH), (ui::Rect{PW - W0, PH - 9, PW, PH}));
  slide.Step();
  // The second step reaches 0.08, and 180 × 0.08 = 14.4.
  EXPECT_EQ(slide.Shown(W0, H0, PW, PH).Height(), 15);  // y = 640 - 14.4, truncated
  int steps = 2;
  while (slide.state == kSlideOpening && steps < 100) {
    slide.Step();
    ++steps;
  }
  // 0.05 + 0.03 × (n − 1) first reaches 1.0 at n = 33, counting the two steps above.
  EXPECT_EQ(steps, 33);
  EXPECT_EQ(slide.Shown(W0, H0, PW, PH), (ui::Rect{PW - W0, PH - H0, PW, PH}));
}

TEST(PanelSlide, LeavingClosesHoverBringsBackUnlessClosedByTheButton) {
  PanelSlide slide;
  // OnLeave only starts closing an open panel.
  slide.OnLeave();  // not open yet: nothing
  EXPECT_EQ(slide.state, kSlideOpening);
  slide.state = kSlideOpen;
  slide.progress = 1;
  slide.OnLeave();
  EXPECT_EQ(slide.state, kSlideClosing);
  slide.Step();
  slide.OnHover();
  EXPECT_EQ(slide.state, kSlideOpening);
  // After RequestClose a hover no longer reopens the panel, and it closes until hidden, back at
  // 0.05.
  slide.RequestClose();
  slide.OnHover();
  EXPECT_EQ(slide.state, kSlideClosing);
  int steps = 0;
  while (slide.visible != 0 && steps < 100) {
    slide.Step();
    ++steps;
  }
  EXPECT_EQ(slide.visible, 0);
  EXPECT_FLOAT_EQ(slide.progress, 0.05f);
}

class ToastSlideTest : public testing::Test {
 protected:
  // toastDwellMs is a global shared by every ToastSlide, so each test resets it.
  void SetUp() override { toastDwellMs = 0; }
  // Steps until the toast is open; the number of steps.
  int SlideIn(ToastSlide& slide, int right, int w) {
    int steps = 0;
    while (slide.state == kSlideOpening && steps < 1000) {
      slide.Step(right, w, false);
      ++steps;
    }
    return steps;
  }
};

TEST_F(ToastSlideTest, ComesToRestUpToNinePixelsLeftOfFlush) {
  struct Case {
    int w;
    int restX;
  };
  // The rest positions fit 10-pixel steps from x = 1920 that stop at the first x at or left of
  // 1920 − w: for width 305 that is 31 steps, 1920 − 310 = 1610.
  for (const Case c : {Case{300, 1620}, Case{305, 1610}, Case{301, 1610}, Case{309, 1610}}) {
    ToastSlide slide;
    slide.x = 1920;
    SlideIn(slide, 1920, c.w);
    EXPECT_EQ(slide.x, c.restX) << "width " << c.w;
    EXPECT_LE(1920 - c.w - slide.x, 9);
    EXPECT_GE(1920 - c.w - slide.x, 0);
  }
}

TEST_F(ToastSlideTest, ClosesAfterSixSecondsWithoutTheCursorAndSlidesOut) {
  ToastSlide slide;
  slide.x = 1920;
  SlideIn(slide, 1920, 300);
  int steps = 0;
  while (slide.state == kSlideOpen && steps < 10000) {
    slide.Step(1920, 300, false);
    ++steps;
  }
  // The dwell grows 10 ms a step while the cursor is away.
  EXPECT_EQ(steps, 600);  // 6000 ms at 10 ms a step
  EXPECT_EQ(toastDwellMs, 6000);
  steps = 0;
  while (slide.visible != 0 && steps < 1000) {
    slide.Step(1920, 300, false);
    ++steps;
  }
  EXPECT_EQ(slide.x, 1920);
  // Thirty 10-pixel steps take the toast from 1620 back to 1920.
  EXPECT_EQ(steps, 30);
  EXPECT_EQ(toastDwellMs, 0);
}

TEST_F(ToastSlideTest, Resting) {
  ToastSlide slide;
  slide.x = 1920;
  SlideIn(slide, 1920, 300);
  // Under the cursor it never times out.
  for (int i = 0; i < 2000; ++i) slide.Step(1920, 300, true);
  EXPECT_EQ(slide.state, kSlideOpen);
  EXPECT_EQ(toastDwellMs, 0);
  // Leaving starts the slide-out at once; the cursor over a closing toast holds it there.
  slide.OnLeave();
  EXPECT_EQ(slide.state, kSlideClosing);
  slide.Step(1920, 300, false);
  const int x = slide.x;
  // A closing toast under the cursor keeps its x.
  slide.Step(1920, 300, true);
  EXPECT_EQ(slide.x, x);
  // Hovering brings it back.
  slide.OnHover();
  EXPECT_EQ(slide.state, kSlideOpening);
  SlideIn(slide, 1920, 300);
  EXPECT_EQ(slide.x, 1620);
}

TEST_F(ToastSlideTest, ClosedByTheButtonItGoesEvenUnderTheCursor) {
  ToastSlide slide;
  slide.x = 1920;
  SlideIn(slide, 1920, 300);
  slide.RequestClose();
  slide.OnHover();
  EXPECT_EQ(slide.state, kSlideClosing);
  int steps = 0;
  while (slide.visible != 0 && steps < 100) {
    // The cursor stays over the toast throughout and it still hides.
    slide.Step(1920, 300, true);
    ++steps;
  }
  EXPECT_EQ(slide.visible, 0);
}

TEST_F(ToastSlideTest, ASecondToastOpeningResetsTheSharedDwellTime) {
  ToastSlide first;
  first.x = 1920;
  SlideIn(first, 1920, 300);
  for (int i = 0; i < 590; ++i) first.Step(1920, 300, false);
  EXPECT_EQ(toastDwellMs, 5900);
  ToastSlide second;
  second.x = 1920;
  // The second toast's first step clears the shared dwell, so the first toast's 5900 ms restart
  // and 20 more steps (200 ms) leave it open.
  second.Step(1920, 300, false);
  EXPECT_EQ(toastDwellMs, 0);
  for (int i = 0; i < 20; ++i) first.Step(1920, 300, false);
  EXPECT_EQ(first.state, kSlideOpen);
}

TEST(ToastStartPosition, FollowsTheWorkArea) {
  struct Case {
    const char* name;
    ui::Rect screen;
    ui::Rect work;
    ui::Point start;
  };
  const int h = 120;
  // The start is at the work area's right edge, and its bottom is the smaller of the work area's
  // bottom and 40 above the screen's: a 24-pixel panel (1056) still gives 1040; an empty work area
  // falls back to the screen.
  const Case cases[] = {
      {"no panel: 40 above the bottom", {0, 0, 1920, 1080}, {0, 0, 1920, 1080}, {1920, 1080 - 40 - h}},
      {"a 40-pixel bottom panel", {0, 0, 1920, 1080}, {0, 0, 1920, 1040}, {1920, 1040 - h}},
      {"a tall bottom dock", {0, 0, 1920, 1080}, {0, 0, 1920, 1000}, {1920, 1000 - h}},
      {"a thin bottom panel", {0, 0, 1920, 1080}, {0, 0, 1920, 1056}, {1920, 1040 - h}},
      {"a dock on the right", {0, 0, 1280, 800}, {0, 0, 1216, 800}, {1216, 760 - h}},
      {"a top bar only", {0, 0, 1280, 800}, {0, 28, 1280, 800}, {1280, 760 - h}},
      {"no work area known", {0, 0, 1280, 800}, {}, {1280, 760 - h}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ToastStartPosition(c.screen, c.work, h), c.start) << c.name;
  }
}

}  // namespace
}  // namespace client_ui
