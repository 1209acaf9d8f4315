/*
 * Label keeps a text colour, a font index, a padding and a style bitmask, and its setters repaint.
 * SetAttribute turns skin attributes into these fields and hands unknown names to Control.
 * Painting draws DisplayText inside the padded box, with colour and font resolved through the
 * paint manager when there is one. A colour of zero means unset, so each lookup falls through to
 * the next source. Text differs only in starting with wrapped lines.
 */
#include "platform/ui/label.h"

#include "platform/ui/paint_manager.h"

namespace ui {

// The default places one line, centred vertically and left-aligned, since neither kCenter nor
// kRight is set.
Label::Label() : text_style_(text_style::kVCenter | text_style::kSingleLine) {}

void Label::SetTextColor(Color color) {
  text_color_ = color;
  Invalidate();
}

void Label::SetFont(int font) {
  font_ = font;
  Invalidate();
}

void Label::SetTextPadding(const Rect& padding) {
  text_padding_ = padding;
  Invalidate();
}

void Label::SetAttribute(std::wstring_view name, std::wstring_view value) {
  auto is = [&](std::wstring_view n) { return EqualsNoCase(name, n); };
  using namespace text_style;
  if (is(L"textcolor")) {
    SetTextColor(ParseColor(value).value_or(0));
  } else if (is(L"disabledtextcolor")) {
    disabled_text_color_ = ParseColor(value).value_or(0);
  } else if (is(L"font")) {
    SetFont(ParseInt(value, -1));
  } else if (is(L"textpadding")) {
    SetTextPadding(ParseRect(value));
  } else if (is(L"align") || is(L"valign")) {
    // Words for the horizontal and vertical placement, separated by spaces or commas.
    size_t at = 0;
    // Two separators in a row give an empty word, which matches nothing. For example "right
    // bottom" sets kRight and kBottom and clears kCenter and kVCenter.
    while (at < value.size()) {
      size_t stop = value.find_first_of(L" ,", at);
      if (stop == std::wstring_view::npos) stop = value.size();
      const std::wstring_view word = value.substr(at, stop - at);
      at = stop + 1;
      if (word == L"left") {
        text_style_ &= ~(kCenter | kRight);
      } else if (word == L"center" && is(L"align")) {
        text_style_ = (text_style_ & ~kRight) | kCenter;
      } else if (word == L"right") {
        text_style_ = (text_style_ & ~kCenter) | kRight;
      } else if (word == L"top") {
        text_style_ &= ~(kVCenter | kBottom);
      } else if (word == L"vcenter" || (word == L"center" && is(L"valign"))) {
        text_style_ = (text_style_ & ~kBottom) | kVCenter;
      } else if (word == L"bottom") {
        text_style_ = (text_style_ & ~kVCenter) | kBottom;
      }
    }
    Invalidate();
  } else if (is(L"endellipsis")) {
    text_style_ = ParseBool(value) ? (text_style_ | kEndEllipsis) : (text_style_ & ~kEndEllipsis);
  } else if (is(L"wordbreak") || is(L"multiline")) {
    // Both names toggle the same pair of flags, and single-line and word-break never end up set
    // together.
    if (ParseBool(value)) {
      text_style_ = (text_style_ & ~kSingleLine) | kWordBreak;
    } else {
      text_style_ = (text_style_ & ~kWordBreak) | kSingleLine;
    }
  } else if (is(L"autocalcwidth")) {
    auto_width_ = ParseBool(value);
    // The measured width changes, so the parent must lay out again.
    NeedParentUpdate();
  } else {
    Control::SetAttribute(name, value);
  }
}

int Label::MeasureTextWidth() const {
  // This measures DisplayText, so a subclass that masks its text is measured by its mask.
  return Canvas::MeasureText(DisplayText(), CurrentFont()).cx + text_padding_.left +
         text_padding_.right;
}

Size Label::EstimateSize(Size available) const {
  Size size = Control::EstimateSize(available);
  // Only the width is replaced; the height stays as Control estimated it.
  if (auto_width_) size.cx = MeasureTextWidth();
  return size;
}

Color Label::CurrentTextColor() const {
  // A disabled label uses its own disabled colour, then the manager's; without a manager it falls
  // through to the normal colours.
  if (!enabled_) {
    if (disabled_text_color_ != 0) return disabled_text_color_;
    if (manager_ != nullptr) return manager_->GetDefaultDisabledColor();
  }
  if (text_color_ != 0) return text_color_;
  return manager_ != nullptr ? manager_->GetDefaultTextColor() : 0xFF000000;
}

FontSpec Label::CurrentFont() const {
  return manager_ != nullptr ? manager_->GetFont(font_) : FontSpec{};
}

void Label::PaintText(Canvas& canvas) {
  const std::wstring shown = DisplayText();
  // Empty text draws nothing, so the font and colour are not resolved.
  if (shown.empty()) return;
  canvas.DrawText(pos_.Deflate(text_padding_), shown, CurrentFont(), CurrentTextColor(),
                  text_style_);
}

// The whole style is replaced, so the single-line and vertical-centre flags are dropped and text
// wraps from the top-left.
Text::Text() { text_style_ = text_style::kWordBreak; }

}  // namespace ui
