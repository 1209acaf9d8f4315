/*
 * Builds and runs the popup list of a Combo. The constructor writes a skin string that sizes the
 * window to the sum of the item heights plus a border. Open creates that window at the combo's
 * lower-left corner and shows it. InitWindow then fills the skin's "items" list with one label per
 * combo item and selects the combo's current item. A click on an item selects it in the combo and
 * closes the popup, as does the focus moving to another window; OnFinalMessage reports to the
 * combo and deletes the object, so Forget must clear combo_ if the combo is destroyed first.
 */
#include "platform/ui/combo_drop_down.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "platform/ui/paint_manager.h"
#include "platform/ui/window_base.h"

namespace ui {
namespace {

// Used when the combo's item style leaves the colour at 0.
constexpr Color kDefaultBackground = 0xFFFFFFFF;
constexpr Color kDefaultBorder = 0xFF808080;

// Writes '#' and eight uppercase hex digits, so 0xFF808080 becomes "#FF808080", the form the skin
// attributes are given in.
std::wstring ColorText(Color color) {
  wchar_t text[16];
  std::swprintf(text, 16, L"#%08X", static_cast<unsigned>(color));
  return text;
}

// The combo's item style height wins, then the item's own fixed height, then the default; for
// example, a style height of 0 and an item fixed at 30 gives 30.
int ItemHeight(const Combo& combo, const Control& item) {
  if (combo.GetItemStyle().height > 0) return combo.GetItemStyle().height;
  if (item.GetFixedHeight() > 0) return item.GetFixedHeight();
  return ComboDropDown::kDefaultItemHeight;
}

}  // namespace

ComboDropDown::ComboDropDown(Combo& combo) : combo_(&combo) {
  const ListItemStyle& style = combo.GetItemStyle();
  int height = 2;  // the border
  // For example, three items at the default 24 give 2 + 72 = 74 pixels of window height; the width
  // is the combo's, but at least 40.
  for (int i = 0; i < combo.GetCount(); ++i) height += ItemHeight(combo, *combo.GetItemAt(i));
  const int width = std::max(combo.GetPos().Width(), 40);
  // The border colour comes from the style's hot background colour; the list's inset of 1 keeps
  // the items inside the 1-pixel border.
  skin_ = L"<Window size=\"" + std::to_wstring(width) + L"," + std::to_wstring(height) + L"\">" +
          L"<VerticalLayout bkcolor=\"" + ColorText(style.bk_color != 0 ? style.bk_color : kDefaultBackground) +
          L"\" bordersize=\"1\" bordercolor=\"" +
          ColorText(style.hot_bk_color != 0 ? style.hot_bk_color : kDefaultBorder) +
          L"\"><List name=\"items\" inset=\"1,1,1,1\"/></VerticalLayout></Window>";
}

ComboDropDown* ComboDropDown::Open(Combo& combo) {
  PaintManager* manager = combo.GetManager();
  const win::HWND owner = manager != nullptr ? manager->GetPaintWindow() : nullptr;
  const WindowBase* owner_window = WindowBase::FromHandle(owner);
  if (owner_window == nullptr || combo.GetCount() == 0) return nullptr;
  const Rect at = combo.GetPos();
  const Rect window = owner_window->GetWindowRect();
  auto* drop_down = new ComboDropDown(combo);
  // The combo's fonts, so that the items read as they do in the combo.
  const int font = combo.GetItemStyle().font;
  // A negative font index is registered under 0, while the font itself is still looked up with the
  // original index.
  drop_down->paint_manager_.AddFont(font < 0 ? 0 : font, manager->GetFont(font), true);
  const DWORD style = WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
  // The popup is placed by adding the combo's left and bottom to the owner window's rect, so it
  // opens just under the combo.
  if (drop_down->Create(owner, L"", style, WS_EX_TOOLWINDOW, window.left + at.left, window.top + at.bottom) ==
      nullptr) {
    // Nothing owns the object yet, so it must be deleted here.
    delete drop_down;
    return nullptr;
  }
  drop_down->ShowWindow(true, true);
  return drop_down;
}

// Clearing combo_ before closing keeps Notify and OnFinalMessage from calling into the combo.
void ComboDropDown::Forget() {
  combo_ = nullptr;
  Close();
}

void ComboDropDown::InitWindow() {
  list_ = paint_manager_.FindControlAs<List>(L"items");
  // With no "items" list, or a forgotten combo, the window stays up with an empty list.
  if (list_ == nullptr || combo_ == nullptr) return;
  // The items' text starts where the combo's own does, unless the skin says otherwise.
  const Rect& padding = combo_->text_padding_;
  // Set before the combo's item attributes so that any "itemtextpadding" among them overrides it.
  list_->SetAttribute(L"itemtextpadding", std::to_wstring(padding.left) + L"," + std::to_wstring(padding.top) + L"," +
                                              std::to_wstring(padding.right) + L"," + std::to_wstring(padding.bottom));
  for (const auto& [name, value] : combo_->GetItemAttributes()) list_->SetAttribute(name, value);
  for (int i = 0; i < combo_->GetCount(); ++i) {
    const Control& source = *combo_->GetItemAt(i);
    auto item = std::make_unique<ListLabelElement>();
    item->SetText(source.GetText());
    // Same height rule as the constructor, so the items exactly fill the window it sized.
    item->SetFixedHeight(ItemHeight(*combo_, source));
    item->SetEnabled(source.IsEnabled());
    list_->Add(std::move(item));
  }
  list_->SelectItem(combo_->GetCurSel());
}

void ComboDropDown::Notify(Notification& notification) {
  if (notification.type == notify::kItemClick && list_ != nullptr && notification.sender != nullptr) {
    // Items were added in the combo's order, so a list index is also a combo index.
    const int index = list_->GetItemIndex(notification.sender);
    if (combo_ != nullptr && index >= 0) combo_->SelectItem(index);
    Close();
  }
  WindowImplBase::Notify(notification);
}

LRESULT ComboDropDown::HandleCustomMessage(UINT message, WPARAM wparam, LPARAM, bool& handled) {
  handled = false;
  // For WM_KILLFOCUS the wparam is the window gaining the focus; handled stays false so default
  // processing still runs.
  if (message == WM_KILLFOCUS && reinterpret_cast<win::HWND>(wparam) != hwnd_) Close();
  return 0;
}

void ComboDropDown::OnFinalMessage(win::HWND) {
  // Called last, so the combo learns the popup is gone just before the object deletes itself;
  // nothing may use it afterwards.
  if (combo_ != nullptr) combo_->DropDownClosed(this);
  delete this;
}

}  // namespace ui
