// A text box: typing, caret keys, password masking, a character limit, digits only, a
// prompt shown while it is empty, and the whole text selected at once (Ctrl+A). One line
// centred in the box, clipped to it and scrolled sideways to keep the caret in view; or with
// "multiline" lines wrapped from the top: Return breaks the line, the text is clipped to the
// box and scrolls (with the wheel, and to keep the caret in view).
#pragma once

#include "platform/ui/label.h"
#include "platform/ui/state_images.h"

namespace ui {

// Selects text of the focused edit; (0, -1) selects all of it.
inline constexpr unsigned EM_SETSEL = 0x00B1;

class Edit : public Label {
 public:
  Edit();
  std::wstring_view GetClass() const override { return L"Edit"; }

  void SetText(std::wstring text) override;
  int GetMaxChar() const { return max_char_; }
  // Longer text is cut to the limit.
  void SetMaxChar(int max_char);
  bool IsPasswordMode() const { return password_; }
  void SetPasswordMode(bool password);
  bool IsNumberOnly() const { return number_only_; }
  void SetNumberOnly(bool number_only) { number_only_ = number_only; }
  bool IsReadOnly() const { return read_only_; }
  void SetReadOnly(bool read_only) { read_only_ = read_only; }
  const std::wstring& GetTipValue() const { return tip_value_; }
  void SetTipValue(std::wstring tip);
  int GetCaret() const { return caret_; }
  bool IsMultiLine() const { return multiline_; }
  // Return stays with the box (a line break, or its "return" notification) rather than
  // pressing the window's default button: multi-line boxes, and one-line boxes with
  // "wantreturn".
  bool WantsReturn() const { return multiline_ || want_return_; }
  // How far a one-line text is scrolled left, in pixels, as last painted.
  int GetScrollX() const { return scroll_x_; }
  // How far a multi-line text is scrolled up, in pixels, as last painted.
  int GetScrollY() const { return scroll_y_; }
  // The caret's bar in window coordinates, at the scroll last painted.
  Rect GetCaretRect() const;
  // Selects the whole text (Ctrl+A): typing, a paste, Backspace or Delete replace it; a caret
  // key or a click ends the selection.
  void SelectAll();
  bool IsAllSelected() const { return all_selected_; }

  void SetNormalImage(std::wstring image);
  const std::wstring& GetNormalImage() const { return images_.normal; }

  // WM_COPY, WM_CUT or WM_PASTE. Without a selection a copy takes the whole text (never of
  // a password box); a paste types the clipboard's text at the caret (limit and digits rule
  // kept, line breaks ignored).
  void DoClipboard(unsigned message);

  // A turn of the mouse wheel over the box (WHEEL_DELTA a notch, up > 0): a multi-line box
  // scrolls and takes it (true).
  bool OnWheel(int delta);

  void SetAttribute(std::wstring_view name, std::wstring_view value) override;
  void DoEvent(Event& event) override;

 protected:
  std::wstring DisplayText() const override;
  void PaintStatusImage(Canvas& canvas) override;
  void PaintText(Canvas& canvas) override;

 private:
  void InsertChar(wchar_t ch);
  // A caret key: the selection ends.
  void MoveCaret(int to);
  // The caret or the text changed: a multi-line text scrolls to keep the caret in view.
  void CaretMoved();
  // The box the text is laid out in.
  Rect TextArea() const { return pos_.Deflate(text_padding_); }
  // The caret's x in the unscrolled line of a one-line box, from the text area's left.
  int CaretX() const;
  // Height of the laid-out multi-line text.
  int TextHeight() const;
  // Keeps the scroll within the text, and the caret in view when it moved.
  void ClampScroll();
  void ScrollBy(int dy);
  // The caret position straight above or below the caret's line (the caret itself at the
  // first or last line).
  int LineNeighbour(bool up) const;
  // Removes the selected text; false when nothing was selected.
  bool DeleteSelection();

  int max_char_ = 255;
  bool password_ = false;
  wchar_t password_char_ = L'*';
  bool number_only_ = false;
  bool read_only_ = false;
  std::wstring tip_value_;
  Color tip_color_ = 0xFFBAC0C5;
  StateImages images_;
  bool hot_ = false;
  int caret_ = 0;
  bool all_selected_ = false;
  bool multiline_ = false;
  int scroll_y_ = 0;
  int scroll_x_ = 0;
  bool want_return_ = false;
  bool follow_caret_ = false;
};

}  // namespace ui
