// A progress bar: the fore picture (or colour) covers the part of the bar that is done.
#pragma once

#include "platform/ui/label.h"

namespace ui {

class Progress : public Label {
 public:
  Progress();
  std::wstring_view GetClass() const override { return L"Progress"; }

  int GetMinValue() const { return min_; }
  int GetMaxValue() const { return max_; }
  int GetValue() const { return value_; }
  // Clamped to [min, max].
  void SetValue(int value);
  void SetMinValue(int value);
  void SetMaxValue(int value);
  bool IsHorizontal() const { return horizontal_; }
  // The done part of the bar in window coordinates.
  Rect DoneRect() const;

  void SetAttribute(std::wstring_view name, std::wstring_view value) override;

 protected:
  void PaintStatusImage(Canvas& canvas) override;

 private:
  int min_ = 0;
  int max_ = 100;
  int value_ = 0;
  bool horizontal_ = true;
  std::wstring fore_image_;
  Color fore_color_ = 0;
};

}  // namespace ui
