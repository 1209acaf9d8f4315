// Text controls: Label (one line by default) and Text (wrapped lines).
#pragma once

#include "platform/ui/control.h"

namespace ui {

class Label : public Control {
 public:
  Label();
  std::wstring_view GetClass() const override { return L"Label"; }

  Color GetTextColor() const { return text_color_; }
  void SetTextColor(Color color);
  int GetFont() const { return font_; }
  void SetFont(int font);
  unsigned GetTextStyle() const { return text_style_; }
  const Rect& GetTextPadding() const { return text_padding_; }
  void SetTextPadding(const Rect& padding);
  // Width of the text in its font, padding included.
  int MeasureTextWidth() const;

  void SetAttribute(std::wstring_view name, std::wstring_view value) override;
  Size EstimateSize(Size available) const override;

 protected:
  void PaintText(Canvas& canvas) override;
  // The text as painted (an edit masks passwords).
  virtual std::wstring DisplayText() const { return text_; }
  virtual Color CurrentTextColor() const;
  FontSpec CurrentFont() const;

  Color text_color_ = 0;
  Color disabled_text_color_ = 0;
  int font_ = -1;
  unsigned text_style_;
  Rect text_padding_;
  bool auto_width_ = false;
};

class Text : public Label {
 public:
  Text();
  std::wstring_view GetClass() const override { return L"Text"; }
};

}  // namespace ui
