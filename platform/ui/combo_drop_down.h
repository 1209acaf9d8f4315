// The open list of a Combo: a popup window just below it with one item per combo item. A
// click (or Return) on an item selects it in the combo; the list closes then, on Escape, or
// when it loses the focus.
#pragma once

#include <string>

#include "platform/ui/list.h"
#include "platform/ui/window_impl_base.h"

namespace ui {

class ComboDropDown : public WindowImplBase {
 public:
  static constexpr wchar_t kClassName[] = L"UIComboDropDown";
  // Item height when neither the combo nor its items give one.
  static constexpr int kDefaultItemHeight = 24;

  // Opens the list of `combo` below it; the window deletes itself when it closes. Null when
  // the combo has no window or no items, or the window cannot be made.
  static ComboDropDown* Open(Combo& combo);
  // The combo goes away first: the list closes without touching it again.
  void Forget();

  void Notify(Notification& notification) override;

 protected:
  const wchar_t* GetWindowClassName() const override { return kClassName; }
  std::wstring GetSkinFolder() const override { return L""; }
  std::wstring GetSkinFile() const override { return skin_; }
  void InitWindow() override;
  LRESULT HandleCustomMessage(UINT message, WPARAM wparam, LPARAM lparam, bool& handled) override;
  void OnFinalMessage(win::HWND hwnd) override;

 private:
  explicit ComboDropDown(Combo& combo);

  Combo* combo_;
  std::wstring skin_;
  List* list_ = nullptr;
};

}  // namespace ui
