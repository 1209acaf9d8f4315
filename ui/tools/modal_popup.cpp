/*
 * Creates tool windows as owned, centred modal popups and builds list rows from skin files with
 * the calling window's paint manager.
 */
#include "ui/tools/modal_popup.h"

#include <cwchar>

namespace client_ui {

bool RunModalPopup(ui::WindowBase& window, win::HWND owner) {
  // When creation fails, this returns false before anything is centred or shown.
  if (window.Create(owner, L"", kPopupStyle, kPopupExStyle) == nullptr) return false;
  window.CenterWindow();
  window.ShowModal();
  return true;
}

std::unique_ptr<ui::Control> BuildRow(std::wstring_view skin, ui::IDialogBuilderCallback* callback,
                                      ui::PaintManager& manager) {
  ui::DialogBuilder builder;
  return builder.Create(skin, callback, &manager);
}

ui::Control* ItemOf(ui::Control* container, int index) {
  // A null control or one that is not a container gives null instead of an item.
  auto* box = dynamic_cast<ui::Container*>(container);
  return box == nullptr ? nullptr : box->GetItemAt(index);
}

}  // namespace client_ui
