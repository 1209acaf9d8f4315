/*
 * A text box on top of Label, single-line or multi-line, that keeps text_, a caret index into it
 * and an all-or-nothing selection flag. Key, char, click and clipboard input edit text_ directly
 * or through InsertChar, send notify::kTextChanged after each change, and end in CaretMoved, which
 * only marks follow_caret_ and asks for a repaint. PaintText then calls ClampScroll, which keeps
 * scroll_x_ (single line) or scroll_y_ (multi-line) within the text and, when marked, scrolls the
 * caret into view. All geometry comes from CaretBox and CaretIndexAt over DisplayText, whose
 * password mask keeps one character per index.
 */
#include "platform/ui/edit.h"

#include <algorithm>
#include <cwctype>

#include "platform/ui/native_host.h"
#include "platform/ui/paint_manager.h"
#include "platform/ui/text_caret.h"
#include "platform/ui/window_constants.h"

namespace ui {
namespace {

// The fill PaintText puts behind the text while everything is selected.
constexpr Color kSelectionColor = 0x663399FF;
// Lines a notch of the wheel scrolls.
constexpr int kWheelLines = 3;

}  // namespace

// A box starts single-line and vertically centered; the "multiline" attribute later removes the
// centering.
Edit::Edit() { text_style_ = text_style::kSingleLine | text_style::kVCenter; }

void Edit::SetText(std::wstring text) {
  // Longer text is cut to max_char_: with a limit of 5, "abcdefg" is stored as "abcde" with the
  // caret at 5.
  if (static_cast<int>(text.size()) > max_char_) text.resize(static_cast<size_t>(max_char_));
  Label::SetText(std::move(text));
  caret_ = static_cast<int>(text_.size());
  all_selected_ = false;
  CaretMoved();
}

void Edit::SelectAll() {
  // An empty text gets no selection; in both cases the caret goes to the end.
  all_selected_ = !text_.empty();
  caret_ = static_cast<int>(text_.size());
  CaretMoved();
}

void Edit::MoveCaret(int to) {
  // Any explicit caret move drops the selection.
  all_selected_ = false;
  caret_ = to;
  CaretMoved();
}

void Edit::CaretMoved() {
  // Scrolled at the next paint: a paste inserts many characters one by one.
  follow_caret_ = true;
  Invalidate();
}

int Edit::TextHeight() const {
  const Rect area = TextArea();
  // Gives 0 when the text is empty or the area has no width yet.
  if (text_.empty() || area.Width() <= 0) return 0;
  return Canvas::MeasureText(DisplayText(), CurrentFont(), area.Width()).cy;
}

int Edit::CaretX() const {
  // A width of 0 measures the line unwrapped, so this is the caret's x offset from the line's
  // start.
  return CaretBox(DisplayText(), CurrentFont(), 0, text_style_, static_cast<size_t>(caret_)).left;
}

void Edit::ClampScroll() {
  const Rect area = TextArea();
  if (!multiline_) {
    scroll_y_ = 0;
    if (area.Width() <= 0) return;  // not laid out yet: at the next paint
    // The line scrolls sideways only as far as its end (and the caret behind it) needs.
    const int caret = CaretX();
    // The scrollable width is the line's width or the caret's x, whichever is larger, plus one
    // pixel for the caret bar. With a 100-pixel area and a 150-pixel line with the caret at the
    // end, the width is 151 and scroll_x_ is kept in 0..51; following the caret then gives 51.
    const int width = std::max(text_.empty() ? 0 : Canvas::MeasureText(DisplayText(), CurrentFont()).cx, caret) + 1;
    scroll_x_ = std::clamp(scroll_x_, 0, std::max(width - area.Width(), 0));
    if (follow_caret_) {
      if (caret + 1 > scroll_x_ + area.Width()) scroll_x_ = caret + 1 - area.Width();
      // A caret left of the view scrolls the line back to it; Home, for example, gives 0.
      if (caret < scroll_x_) scroll_x_ = std::max(caret, 0);
      follow_caret_ = false;
    }
    return;
  }
  scroll_x_ = 0;
  if (area.Width() <= 0 || area.Height() <= 0) return;  // not laid out yet: at the next paint
  // The caret after a final line break stands below the text's last line.
  const Rect caret = CaretBox(DisplayText(), CurrentFont(), area.Width(), text_style_, static_cast<size_t>(caret_));
  // bottom also covers a caret that stands below the last line. With a 100-pixel area and 160
  // pixels of text, scroll_y_ stays in 0..60, and a caret whose bottom is at 160 with scroll 0
  // moves it to 60.
  const int bottom = std::max(TextHeight(), caret.bottom);
  scroll_y_ = std::clamp(scroll_y_, 0, std::max(bottom - area.Height(), 0));
  if (follow_caret_) {
    if (caret.bottom > scroll_y_ + area.Height()) scroll_y_ = caret.bottom - area.Height();
    if (caret.top < scroll_y_) scroll_y_ = std::max(caret.top, 0);
    follow_caret_ = false;
  }
}

void Edit::ScrollBy(int dy) {
  scroll_y_ += dy;
  // Clearing follow_caret_ keeps a pending caret follow from undoing this scroll at the next
  // paint; ClampScroll keeps the result in range.
  follow_caret_ = false;
  ClampScroll();
  Invalidate();
}

int Edit::LineNeighbour(bool up) const {
  const Rect area = TextArea();
  const std::wstring shown = DisplayText();
  const Rect caret = CaretBox(shown, CurrentFont(), area.Width(), text_style_, static_cast<size_t>(caret_));
  // Up on the first line leaves the caret where it is.
  if (up && caret.top <= 0) return caret_;  // the first line
  // Aims one pixel above the caret's top or below its bottom at the same x, and CaretIndexAt gives
  // the nearest index there.
  const Point target{caret.left, up ? caret.top - 1 : caret.bottom + 1};
  const int index = static_cast<int>(CaretIndexAt(shown, CurrentFont(), area.Width(), text_style_, target));
  // Below the last line the nearest place is in that same line: the caret stays.
  if (!up && CaretBox(shown, CurrentFont(), area.Width(), text_style_, static_cast<size_t>(index)).top == caret.top)
    return caret_;
  return index;
}

bool Edit::OnWheel(int delta) {
  // Returns false, leaving the wheel unused, for a single-line, hidden or disabled box.
  if (!multiline_ || !visible_ || !enabled_) return false;
  // One notch of WHEEL_DELTA scrolls three lines of the height of "X", and a positive delta
  // scrolls up: one notch with 16-pixel lines calls ScrollBy(-48).
  ScrollBy(-delta * kWheelLines * Canvas::MeasureText(L"X", CurrentFont()).cy / WHEEL_DELTA);
  return true;
}

Rect Edit::GetCaretRect() const {
  const Rect area = TextArea();
  if (!multiline_) {
    // The caret box is measured in the unwrapped line and moved by the area's left minus
    // scroll_x_.
    const Rect bar = CaretBox(DisplayText(), CurrentFont(), 0, text_style_, static_cast<size_t>(caret_));
    const int x = area.left + bar.left - scroll_x_;
    if (!(text_style_ & text_style::kVCenter)) return bar.Offset(area.left - scroll_x_, area.top);
    // A centered caret is the font size plus 4 pixels high: an area at top 10 that is 30 pixels
    // high with a size-12 font gives a bar from 17 to 33.
    const int h = CurrentFont().size + 4;
    const int top = area.top + (area.Height() - h) / 2;
    return {x, top, x + 1, top + h};
  }
  const Rect bar = CaretBox(DisplayText(), CurrentFont(), area.Width(), text_style_, static_cast<size_t>(caret_));
  // In multi-line mode the text wraps at the area's width and the box moves up by scroll_y_.
  return bar.Offset(area.left, area.top - scroll_y_);
}

bool Edit::DeleteSelection() {
  // Returns true only when the selected text was actually removed.
  if (!all_selected_) return false;
  all_selected_ = false;
  // A read-only box loses the selection flag but keeps its text and returns false, so the caller
  // goes on with its own handling.
  if (read_only_) return false;
  text_.clear();
  caret_ = 0;
  CaretMoved();
  SendNotify(notify::kTextChanged);
  return true;
}

void Edit::SetMaxChar(int max_char) {
  // A negative limit becomes 0, and text longer than the limit is cut through SetText, which also
  // moves the caret to the end.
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
    // 255 is the fallback for an unparsable value.
    SetMaxChar(ParseInt(value, 255));
  } else if (is(L"password")) {
    SetPasswordMode(ParseBool(value));
  } else if (is(L"passwordchar")) {
    // Only the first character is used; an empty value keeps the current one.
    if (!value.empty()) password_char_ = value.front();
  } else if (is(L"numberonly")) {
    SetNumberOnly(ParseBool(value));
  } else if (is(L"readonly")) {
    SetReadOnly(ParseBool(value));
  } else if (is(L"multiline")) {
    // Label sees the attribute first. Turning multi-line on clears vertical centering and bottom
    // alignment; turning it off does not restore them.
    Label::SetAttribute(name, value);
    multiline_ = ParseBool(value);
    // Lines run from the top of the box.
    if (multiline_) text_style_ &= ~(text_style::kVCenter | text_style::kBottom);
    CaretMoved();
  } else if (is(L"wantreturn")) {
    want_return_ = ParseBool(value);
  } else if (is(L"tipvalue")) {
    SetTipValue(std::wstring(value));
  } else if (is(L"tipvaluecolor")) {
    tip_color_ = ParseColor(value).value_or(tip_color_);
  } else if (is(L"normalimage")) {
    SetNormalImage(std::wstring(value));
  } else if (is(L"hotimage")) {
    // The hot, focused and disabled images are stored without a repaint request, so they show from
    // the next paint.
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
  // A full box still accepts a character while everything is selected, since the selection is
  // about to be replaced: with a limit of 5 and "abcde" selected, typing 'x' gives "x".
  if (!all_selected_ && static_cast<int>(text_.size()) >= max_char_) return;
  if (number_only_ && !(ch >= L'0' && ch <= L'9')) return;
  // Characters below 0x20 are rejected, tab included, except '\n' in a multi-line box; 0x7F is
  // rejected too.
  if ((ch < 0x20 && !(ch == L'\n' && multiline_)) || ch == 0x7F) return;
  // The selection is removed only after every check has passed, so a rejected character leaves it
  // intact.
  DeleteSelection();
  text_.insert(text_.begin() + caret_, ch);
  ++caret_;
  CaretMoved();
  SendNotify(notify::kTextChanged);
}

void Edit::DoClipboard(unsigned message) {
  if (!enabled_) return;
  // Pasting needs the box to be enabled and not read-only.
  if (message == WM_PASTE) {
    if (read_only_) return;
    const std::wstring text = GetClipboardText();
    // An empty clipboard keeps the selection; otherwise the selection is removed before inserting.
    if (!text.empty()) DeleteSelection();
    // Each character goes through InsertChar, so the limit, digit and control-character filters
    // apply one by one and every insertion sends its own kTextChanged. A single-line box rejects
    // '\n', so line breaks are dropped there.
    for (size_t i = 0; i < text.size(); ++i) {
      // A multi-line box keeps the line breaks ("\r\n", "\r" or "\n") as "\n".
      if (text[i] == L'\r') {
        // In "\r\n" the '\r' is skipped and the following '\n' is inserted; a lone '\r' becomes
        // '\n'.
        if (i + 1 < text.size() && text[i + 1] == L'\n') continue;
        InsertChar(L'\n');
      } else {
        InsertChar(text[i]);
      }
    }
    return;
  }
  // Password mode blocks copy and cut, and any message other than copy or cut is ignored.
  if (password_ || (message != WM_COPY && message != WM_CUT)) return;
  if (text_.empty()) return;
  // The whole text goes to the clipboard whether or not it is selected.
  SetClipboardText(text_);
  // In a read-only box, cut acts as copy.
  if (message == WM_CUT && !read_only_) {
    text_.clear();
    caret_ = 0;
    all_selected_ = false;
    CaretMoved();
    SendNotify(notify::kTextChanged);
  }
}

void Edit::DoEvent(Event& event) {
  // Mouse enter and leave are handled by TrackHot and go no further.
  if (TrackHot(event, hot_)) return;
  switch (event.type) {
    case EventType::kSetFocus:
      // Gaining the focus puts the caret at the end.
      caret_ = static_cast<int>(text_.size());
      CaretMoved();
      return;
    case EventType::kButtonDown:
      // A click puts the caret there, in the text as it is scrolled.
      if (enabled_) {
        const Rect area = TextArea();
        if (multiline_) {
          // The click is turned into text coordinates: multi-line adds scroll_y_, while
          // single-line adds scroll_x_ and uses a y of 0.
          MoveCaret(static_cast<int>(CaretIndexAt(DisplayText(), CurrentFont(), area.Width(), text_style_,
                                                  {event.point.x - area.left, event.point.y - area.top + scroll_y_})));
        } else {
          MoveCaret(static_cast<int>(
              CaretIndexAt(DisplayText(), CurrentFont(), 0, text_style_, {event.point.x - area.left + scroll_x_, 0})));
        }
        // break, not return, so the click also reaches Label::DoEvent.
        break;
      }
      // A click on a disabled box falls through to the kill-focus branch and only drops the
      // selection.
      [[fallthrough]];
    case EventType::kKillFocus:
      if (all_selected_) {
        all_selected_ = false;
        Invalidate();
      }
      break;
    case EventType::kChar:
      // Characters are handled here and never passed to Label.
      if (enabled_) InsertChar(event.ch);
      return;
    case EventType::kKeyDown: {
      if (!enabled_) return;
      const int length = static_cast<int>(text_.size());
      switch (event.key) {
        // Return inserts a line break in a multi-line box, subject to InsertChar's checks, and
        // otherwise sends notify::kReturn.
        case vk::kReturn:
          if (multiline_) InsertChar(L'\n');
          else SendNotify(notify::kReturn);
          return;
        case vk::kBack:
          // With a selection, Back and Delete remove the whole text; otherwise they remove one
          // character before or at the caret.
          if (DeleteSelection()) return;
          if (!read_only_ && caret_ > 0) {
            text_.erase(static_cast<size_t>(--caret_), 1);
            CaretMoved();
            SendNotify(notify::kTextChanged);
          }
          return;
        case vk::kDelete:
          if (DeleteSelection()) return;
          if (!read_only_ && caret_ < length) {
            text_.erase(static_cast<size_t>(caret_), 1);
            CaretMoved();
            SendNotify(notify::kTextChanged);
          }
          return;
        case vk::kLeft:
          MoveCaret(std::max(caret_ - 1, 0));
          return;
        case vk::kRight:
          MoveCaret(std::min(caret_ + 1, length));
          return;
        case vk::kUp:
        case vk::kDown:
          // In a single-line box, Up and Down go on to Label::DoEvent like other unhandled keys.
          if (!multiline_) break;
          MoveCaret(LineNeighbour(event.key == vk::kUp));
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
  // The mask has the same length as the text, so caret indices and measurements match one to one:
  // "abc" shows three password_char_.
  if (password_) return std::wstring(text_.size(), password_char_);
  return text_;
}

void Edit::PaintStatusImage(Canvas& canvas) {
  // The focused image takes precedence; when the picked image is empty, nothing is drawn.
  const std::wstring_view image =
      images_.Pick({enabled_, false, hot_, IsFocused()}, StateImages::Precedence::kFocusFirst);
  if (!image.empty()) DrawImage(canvas, image);
}

void Edit::PaintText(Canvas& canvas) {
  const Rect area = TextArea();
  // The text is clipped to its box and drawn scrolled: a multi-line text up, one line sideways.
  ClampScroll();
  // Save/Restore keeps the text clip from reaching the border painted afterwards.
  canvas.Save();
  Rect text_rect = area;
  if (multiline_) {
    canvas.ClipRect(area);
    text_rect.top = area.top - scroll_y_;
    // The rectangle reaches the full text height, so wrapped lines below the visible area are laid
    // out and then clipped.
    text_rect.bottom = std::max(area.bottom, text_rect.top + TextHeight());
  } else {
    // The clip is the text area sideways and the whole control vertically.
    canvas.ClipRect({area.left, pos_.top, area.right, pos_.bottom});
    const int width = text_.empty() ? 0 : Canvas::MeasureText(DisplayText(), CurrentFont()).cx;
    // The line is shifted only when it is scrolled or overflows; otherwise the plain area and
    // text_style_ alignment apply.
    if (scroll_x_ > 0 || width > area.Width()) {
      text_rect.left = area.left - scroll_x_;
      // The extra pixel leaves room for a caret after the last character, and the rectangle is
      // never narrower than the area.
      text_rect.right = text_rect.left + std::max(width + 1, area.Width());
    }
  }
  if (text_.empty()) {
    // The prompt stays while the box is empty, focused or not.
    if (!tip_value_.empty()) {
      // The prompt is drawn unscrolled in the area, in tip_color_.
      canvas.DrawText(area, tip_value_, CurrentFont(), tip_color_, text_style_);
    }
  } else {
    const std::wstring shown = DisplayText();
    if (all_selected_) {
      // The selection: the text's own box, as the text is placed.
      const bool wraps = (text_style_ & text_style::kWordBreak) && !(text_style_ & text_style::kSingleLine);
      // The selection is measured with wrapping only for a word-break, non-single-line style;
      // otherwise it is measured unwrapped.
      const Size size = Canvas::MeasureText(shown, CurrentFont(), wraps ? area.Width() : 0);
      int top = text_rect.top;
      // With vertical centering the highlight is centered in the area like the text; otherwise it
      // starts at the scrolled text top.
      if (text_style_ & text_style::kVCenter) top = area.top + (area.Height() - size.cy) / 2;
      canvas.FillRect({text_rect.left, top, text_rect.left + size.cx, top + size.cy}, kSelectionColor);
    }
    canvas.DrawText(text_rect, shown, CurrentFont(), CurrentTextColor(), text_style_);
  }
  // The caret: a thin bar after the characters before it.
  if (IsFocused() && enabled_) canvas.FillRect(GetCaretRect(), CurrentTextColor());
  canvas.Restore();
}

}  // namespace ui
