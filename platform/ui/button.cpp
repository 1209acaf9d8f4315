/*
 * Button is a Label that tracks hover and press from its events and sends "click" when it is
 * pressed and released over itself, or when Return or space is typed; Option adds a selected
 * state. A press runs DoEvent, then Activate, then SendNotify, and Option::Activate lets
 * Button::Activate decide whether the click counts before it selects. The picture for the current
 * state comes from the StateImage override chain, so Option's selected pictures win over Button's
 * hot and pushed ones.
 */
#include "platform/ui/button.h"

#include "platform/ui/paint_manager.h"

namespace ui {

Button::Button() { text_style_ = text_style::kSingleLine | text_style::kVCenter | text_style::kCenter; }

bool Button::Activate() {
  // Option::Activate relies on this false to ignore hidden or disabled options.
  if (!IsShown() || !enabled_) return false;
  SendNotify(notify::kClick);
  return true;
}

void Button::SetNormalImage(std::wstring image) {
  images_.normal = std::move(image);
  Invalidate();
}
void Button::SetHotImage(std::wstring image) {
  images_.hot = std::move(image);
  Invalidate();
}
void Button::SetPushedImage(std::wstring image) {
  images_.pushed = std::move(image);
  Invalidate();
}
void Button::SetDisabledImage(std::wstring image) {
  images_.disabled = std::move(image);
  Invalidate();
}

void Button::SetAttribute(std::wstring_view name, std::wstring_view value) {
  auto is = [&](std::wstring_view n) { return EqualsNoCase(name, n); };
  if (is(L"normalimage")) {
    SetNormalImage(std::wstring(value));
  } else if (is(L"hotimage")) {
    SetHotImage(std::wstring(value));
  } else if (is(L"pushedimage")) {
    SetPushedImage(std::wstring(value));
  } else if (is(L"focusedimage")) {
    images_.focused = value;
  } else if (is(L"disabledimage")) {
    SetDisabledImage(std::wstring(value));
  } else if (is(L"foreimage")) {
    fore_image_ = value;
  } else if (is(L"hottextcolor")) {
    // An unparsable colour stores 0, which CurrentTextColor reads as unset; real colours are never
    // 0 after ParseColor, so "#000000" (0xFF000000) still applies.
    hot_text_color_ = ParseColor(value).value_or(0);
  } else if (is(L"pushedtextcolor")) {
    pushed_text_color_ = ParseColor(value).value_or(0);
  } else if (is(L"default")) {
    SetDefault(ParseBool(value));
  } else {
    Label::SetAttribute(name, value);
  }
}

void Button::DoEvent(Event& event) {
  // When TrackHot handles the event, updating hot_, no further handling runs.
  if (TrackHot(event, hot_)) return;
  switch (event.type) {
    case EventType::kButtonDown:
    case EventType::kDoubleClick:
      if (enabled_) {
        // Only enabled buttons press; a double click presses like a button down, so the second
        // click of a pair also counts.
        pushed_ = true;
        Invalidate();
      }
      return;
    case EventType::kButtonUp:
      if (pushed_) {
        pushed_ = false;
        Invalidate();
        // The click fires only when released inside pos_, so dragging off before release cancels
        // it.
        if (pos_.Contains(event.point)) Activate();
      }
      return;
    case EventType::kKeyDown:
      if (event.key == vk::kReturn || event.key == ' ') {
        Activate();
        return;
      }
      break;
    default:
      break;
  }
  Label::DoEvent(event);
}

std::wstring_view Button::StateImage() const {
  return images_.Pick({enabled_, pushed_, hot_, IsFocused()}, StateImages::Precedence::kHotFirst);
}

void Button::PaintStatusImage(Canvas& canvas) {
  const std::wstring_view image = StateImage();
  if (!image.empty()) DrawImage(canvas, image);
  if (!fore_image_.empty()) DrawImage(canvas, fore_image_);
}

Color Button::CurrentTextColor() const {
  // Pushed wins over hot; each applies only when the button is enabled and the colour is set.
  if (enabled_ && pushed_ && pushed_text_color_ != 0) return pushed_text_color_;
  if (enabled_ && hot_ && hot_text_color_ != 0) return hot_text_color_;
  return Label::CurrentTextColor();
}

void Option::Selected(bool selected) {
  // The early return ends the recursion: clearing a group member that is already clear does
  // nothing.
  if (selected_ == selected) return;
  selected_ = selected;
  if (selected && !group_.empty() && manager_ != nullptr) {
    // Other group members are cleared first, each sending its own notification, before this option
    // sends its own.
    for (Option* other : manager_->GetOptionGroup(group_)) {
      if (other != this) other->Selected(false);
    }
  }
  Invalidate();
  SendNotify(notify::kSelectChanged);
}

bool Option::Activate() {
  if (!Button::Activate()) return false;
  // Without a group the option toggles like a check box; in a group it only selects, so clicking a
  // selected radio keeps it selected.
  Selected(group_.empty() ? !selected_ : true);
  return true;
}

void Option::SetAttribute(std::wstring_view name, std::wstring_view value) {
  auto is = [&](std::wstring_view n) { return EqualsNoCase(name, n); };
  if (is(L"group")) {
    SetGroup(std::wstring(value));
  } else if (is(L"selected")) {
    // The skin's initial state: no notification yet.
    selected_ = ParseBool(value);
  } else if (is(L"selectedimage")) {
    selected_image_ = value;
  } else if (is(L"selectedhotimage")) {
    selected_hot_image_ = value;
  } else if (is(L"selectedtextcolor")) {
    selected_text_color_ = ParseColor(value).value_or(0);
  } else {
    Button::SetAttribute(name, value);
  }
}

std::wstring_view Option::StateImage() const {
  // Selected pictures apply only when enabled; a disabled selected option shows Button's choice
  // for its state.
  if (selected_ && enabled_) {
    if (hot_ && !selected_hot_image_.empty()) return selected_hot_image_;
    if (!selected_image_.empty()) return selected_image_;
  }
  return Button::StateImage();
}

void Option::PaintText(Canvas& canvas) {
  if (!selected_ || selected_text_color_ == 0) {
    Button::PaintText(canvas);
    return;
  }
  canvas.DrawText(pos_.Deflate(text_padding_), DisplayText(), CurrentFont(),
                  selected_text_color_, text_style_);
}

}  // namespace ui
