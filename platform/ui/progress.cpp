/*
 * Keeps an integer value inside a min..max range and paints the done share of a label-based bar:
 * each setter re-clamps and repaints, DoneRect turns the value into a rectangle, and
 * PaintStatusImage clips the fore colour or picture to it.
 */
#include "platform/ui/progress.h"

namespace ui {

Progress::Progress() {
  text_style_ = text_style::kSingleLine | text_style::kVCenter | text_style::kCenter;
}

void Progress::SetValue(int value) {
  // The upper bound is raised to min_ when max_ is below it, because std::clamp needs lo <= hi;
  // with min 10 and max 5, a value of 7 becomes 10.
  value_ = std::clamp(value, min_, std::max(min_, max_));
  Invalidate();
}

void Progress::SetMinValue(int value) {
  min_ = value;
  SetValue(value_);
}

void Progress::SetMaxValue(int value) {
  max_ = value;
  SetValue(value_);
}

Rect Progress::DoneRect() const {
  if (max_ <= min_) return {pos_.left, pos_.top, pos_.left, pos_.bottom};
  // With min 0, max 200, value 50 and a bar 400 wide, part is 0.25 and the done rect ends 100
  // pixels right of the left edge; vertical bars fill upward from the bottom.
  const double part = static_cast<double>(value_ - min_) / (max_ - min_);
  if (horizontal_) {
    return {pos_.left, pos_.top, pos_.left + static_cast<int>(pos_.Width() * part), pos_.bottom};
  }
  return {pos_.left, pos_.bottom - static_cast<int>(pos_.Height() * part), pos_.right,
          pos_.bottom};
}

void Progress::SetAttribute(std::wstring_view name, std::wstring_view value) {
  auto is = [&](std::wstring_view n) { return EqualsNoCase(name, n); };
  if (is(L"min")) {
    SetMinValue(ParseInt(value));
  } else if (is(L"max")) {
    SetMaxValue(ParseInt(value, 100));
  } else if (is(L"value")) {
    // Each value is clamped against the range in force when it is set, so a value read before a
    // larger max is capped at the old max.
    SetValue(ParseInt(value));
  } else if (is(L"hor")) {
    horizontal_ = ParseBool(value);
  } else if (is(L"foreimage")) {
    fore_image_ = value;
  } else if (is(L"forecolor")) {
    fore_color_ = ParseColor(value).value_or(0);
  } else {
    Label::SetAttribute(name, value);
  }
}

void Progress::PaintStatusImage(Canvas& canvas) {
  const Rect done = DoneRect();
  if (done.IsEmpty()) return;
  canvas.Save();
  canvas.ClipRect(done);
  // The whole bar is filled and drawn, and the clip shows only the done part, so the picture is
  // cut rather than scaled.
  if (fore_color_ != 0) canvas.FillRoundRect(pos_, borderround_, fore_color_);
  if (!fore_image_.empty()) DrawImage(canvas, fore_image_);
  canvas.Restore();
}

}  // namespace ui
