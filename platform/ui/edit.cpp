#include "platform/ui/edit.h"

#include <cwctype>

#include "platform/ui/native_host.h"
#include "platform/ui/paint_manager.h"
#include "platform/ui/text_caret.h"
#include "platform/ui/window_constants.h"

namespace ui {
namespace {

constexpr Color kSelectionColor = 0x663399FF;

}  // namespace

Edit::Edit() { text_style_ = text_style::kSingleLine | text_style::kVCenter; }

void Edit::SetText(std::wstring text) {
  if (static_cast<int>(text.size()) > max_char_) text.resize(static_cast<size_t>(max_char_));
  Label::SetText(std::move(text));
  caret_ = static_cast<int>(text_.size());
  all_selected_ = false;
}

void Edit::SelectAll() {
  all_selected_ = !text_.empty();
  caret_ = static_cast<int>(text_.size());
  Invalidate();
}

void Edit::MoveCaret(int to) {
  all_selected_ = false;
  caret_ = to;
  Invalidate();
}

bool Edit::DeleteSelection() {
  if (!all_selected_) return false;
  all_selected_ = false;
  if (read_only_) return false;
  text_.clear();
  caret_ = 0;
  Invalidate();
  SendNotify(notify::kTextChanged);
  return true;
}

void Edit::SetMaxChar(int max_char) {
  max_char_ = std::max(max_char, 0);
  if (static_cast<int>(text_.size()) > max_char_) SetText(text_);
}

void Edit::SetPasswordMode(bool password) {
  password_ = password;
  Invalidate();
}

void Edit::SetTipValue(std::wstring tip) {
  tip_value_ = std::move(tip);
  Invalidate();
}

void Edit::SetNormalImage(std::wstring image) {
  images_.normal = std::move(image);
  Invalidate();
}

void Edit::SetAttribute(std::wstring_view name, std::wstring_view value) {
  auto is = [&](std::wstring_view n) { return EqualsNoCase(name, n); };
  if (is(L"maxchar")) {
    SetMaxChar(ParseInt(value, 255));
  } else if (is(L"password")) {
    SetPasswordMode(ParseBool(value));
  } else if (is(L"passwordchar")) {
    if (!value.empty()) password_char_ = value.front();
  } else if (is(L"numberonly")) {
    SetNumberOnly(ParseBool(value));
  } else if (is(L"readonly")) {
    SetReadOnly(ParseBool(value));
  } else if (is(L"multiline")) {
    Label::SetAttribute(name, value);
    // Lines run from the top of the box.
    if (ParseBool(value)) text_style_ &= ~(text_style::kVCenter | text_style::kBottom);
  } else if (is(L"tipvalue")) {
    SetTipValue(std::wstring(value));
  } else if (is(L"tipvaluecolor")) {
    tip_color_ = ParseColor(value).value_or(tip_color_);
  } else if (is(L"normalimage")) {
    SetNormalImage(std::wstring(value));
  } else if (is(L"hotimage")) {
    images_.hot = value;
  } else if (is(L"focusedimage")) {
    images_.focused = value;
  } else if (is(L"disabledimage")) {
    images_.disabled = value;
  } else {
    Label::SetAttribute(name, value);
  }
}

void Edit::InsertChar(wchar_t ch) {
  if (read_only_) return;
  if (!all_selected_ && static_cast<int>(text_.size()) >= max_char_) return;
  if (number_only_ && !(ch >= L'0' && ch <= L'9')) return;
  if (ch < 0x20 || ch == 0x7F) return;
  DeleteSelection();
  text_.insert(text_.begin() + caret_, ch);
  ++caret_;
  Invalidate();
  SendNotify(notify::kTextChanged);
}

void Edit::DoClipboard(unsigned message) {
  if (!enabled_) return;
  if (message == WM_PASTE) {
    if (read_only_) return;
    const std::wstring text = GetClipboardText();
    if (!text.empty()) DeleteSelection();
    for (const wchar_t ch : text) InsertChar(ch);
    return;
  }
  if (password_ || (message != WM_COPY && message != WM_CUT)) return;
  if (text_.empty()) return;
  SetClipboardText(text_);
  if (message == WM_CUT && !read_only_) {
    text_.clear();
    caret_ = 0;
    all_selected_ = false;
    Invalidate();
    SendNotify(notify::kTextChanged);
  }
}

void Edit::DoEvent(Event& event) {
  if (TrackHot(event, hot_)) return;
  switch (event.type) {
    case EventType::kSetFocus:
      caret_ = static_cast<int>(text_.size());
      Invalidate();
      return;
    case EventType::kKillFocus:
    case EventType::kButtonDown:
      if (all_selected_) {
        all_selected_ = false;
        Invalidate();
      }
      break;
    case EventType::kChar:
      if (enabled_) InsertChar(event.ch);
      return;
    case EventType::kKeyDown: {
      if (!enabled_) return;
      const int length = static_cast<int>(text_.size());
      switch (event.key) {
        case vk::kReturn:
          SendNotify(notify::kReturn);
          return;
        case vk::kBack:
          if (DeleteSelection()) return;
          if (!read_only_ && caret_ > 0) {
            text_.erase(static_cast<size_t>(--caret_), 1);
            Invalidate();
            SendNotify(notify::kTextChanged);
          }
          return;
        case vk::kDelete:
          if (DeleteSelection()) return;
          if (!read_only_ && caret_ < length) {
            text_.erase(static_cast<size_t>(caret_), 1);
            Invalidate();
            SendNotify(notify::kTextChanged);
          }
          return;
        case vk::kLeft:
          MoveCaret(std::max(caret_ - 1, 0));
          return;
        case vk::kRight:
          MoveCaret(std::min(caret_ + 1, length));
          return;
        case vk::kHome:
          MoveCaret(0);
          return;
        case vk::kEnd:
          MoveCaret(length);
          return;
        default:
          break;
      }
      break;
    }
    default:
      break;
  }
  Label::DoEvent(event);
}

std::wstring Edit::DisplayText() const {
  if (password_) return std::wstring(text_.size(), password_char_);
  return text_;
}

void Edit::PaintStatusImage(Canvas& canvas) {
  const std::wstring_view image =
      images_.Pick({enabled_, false, hot_, IsFocused()}, StateImages::Precedence::kFocusFirst);
  if (!image.empty()) DrawImage(canvas, image);
}

void Edit::PaintText(Canvas& canvas) {
  const Rect area = pos_.Deflate(text_padding_);
  if (text_.empty()) {
    if (!tip_value_.empty() && !IsFocused()) {
      canvas.DrawText(area, tip_value_, CurrentFont(), tip_color_, text_style_);
    }
  } else {
    if (all_selected_) {
      // The selection: the text's own box, as the text is placed.
      const std::wstring shown = DisplayText();
      const bool wraps = (text_style_ & text_style::kWordBreak) && !(text_style_ & text_style::kSingleLine);
      const Size size = Canvas::MeasureText(shown, CurrentFont(), wraps ? area.Width() : 0);
      int top = area.top;
      if (text_style_ & text_style::kVCenter) top = area.top + (area.Height() - size.cy) / 2;
      canvas.FillRect({area.left, top, area.left + std::min(size.cx, area.Width()), top + size.cy},
                      kSelectionColor);
    }
    Label::PaintText(canvas);
  }
  if (IsFocused() && enabled_) {
    // The caret: a thin bar after the characters before it.
    if (text_style_ & text_style::kVCenter) {
      const std::wstring shown = DisplayText().substr(0, static_cast<size_t>(caret_));
      const int x = area.left + Canvas::MeasureText(shown, CurrentFont()).cx;
      const int h = CurrentFont().size + 4;
      const int top = area.top + (area.Height() - h) / 2;
      canvas.FillRect({x, top, x + 1, top + h}, CurrentTextColor());
    } else {
      const Rect bar = CaretBox(DisplayText(), CurrentFont(), area.Width(), text_style_,
                                        static_cast<size_t>(caret_));
      canvas.FillRect({area.left + bar.left, area.top + bar.top, area.left + bar.right, area.top + bar.bottom},
                      CurrentTextColor());
    }
  }
}

}  // namespace ui
