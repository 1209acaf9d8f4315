// A text box: typing, caret keys, password masking, a character limit, digits only, a
// prompt shown while it is empty, and the whole text selected at once (Ctrl+A). One line
// centred in the box, or with "multiline" lines wrapped from the top.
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
};

}  // namespace ui
