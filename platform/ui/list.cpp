/*
 * List and Combo each act as ListOwner over their children, and an added ListElement gets its
 * owner set so it can ask for its index, the selection and the shared item style. The selection is
 * an index, current_. Helpers keep it in step with insertions and removals, and SelectItem changes
 * it and sends "itemselect" with the new and old index. Up and Down move it in both controls.
 * Combo neither lays out nor hit-tests its items: a click opens a ComboDropDown, which it tracks
 * by pointer until that reports closing, and it paints only the selected item's text.
 */
#include "platform/ui/list.h"

#include "platform/ui/combo_drop_down.h"
#include "platform/ui/paint_manager.h"

namespace ui {
namespace {

// Up and down keys move the selection of a list of `count` items; true when one did.
bool MoveSelectionByKey(ListOwner& owner, const Event& event, int count) {
  // With no selection (-1), Down picks item 0 and Up does nothing. With count 3 and current 2,
  // Down returns false and the event goes on to the base class.
  if (event.type != EventType::kKeyDown) return false;
  const int current = owner.GetCurSel();
  if (event.key == vk::kUp && current > 0) {
    owner.SelectItem(current - 1);
    return true;
  }
  if (event.key == vk::kDown && current + 1 < count) {
    owner.SelectItem(current + 1);
    return true;
  }
  return false;
}

// The selection after the item at `index` left: it moves with its item, or is gone with it.
int SelectionAfterRemoval(int current, int index) {
  // Removing the selected item clears the selection. With current 3, removing index 1 gives 2 and
  // removing index 5 keeps 3.
  if (index == current) return -1;
  return index < current ? current - 1 : current;
}

// The selection after `control` joined `container` at its index: an insertion before the
// selection moves it with its item. List elements get `owner` as theirs.
int SelectionAfterInsertion(int current, ListOwner* owner, const Container& container,
                            Control* control) {
  // Children that are not list elements get no owner.
  if (auto* element = dynamic_cast<ListElement*>(control)) element->SetOwner(owner);
  const int index = container.GetItemIndex(control);
  // A control appended at the end never shifts the selection. With current 2, an insertion at 1 or
  // 2 gives 3, because the selected item moved down one place.
  if (current >= 0 && index < container.GetCount() - 1 && index <= current) return current + 1;
  return current;
}

}  // namespace

bool ListItemStyle::Apply(std::wstring_view name, std::wstring_view value) {
  auto is = [&](std::wstring_view n) { return EqualsNoCase(name, n); };
  if (is(L"itemfont")) {
    font = ParseInt(value, -1);
  } else if (is(L"itemtextcolor")) {
    text_color = ParseColor(value).value_or(0);
  } else if (is(L"itemselectedtextcolor")) {
    selected_text_color = ParseColor(value).value_or(0);
  } else if (is(L"itemhottextcolor")) {
    hot_text_color = ParseColor(value).value_or(0);
  } else if (is(L"itembkcolor")) {
    bk_color = ParseColor(value).value_or(0);
  } else if (is(L"itemselectedbkcolor")) {
    selected_bk_color = ParseColor(value).value_or(0);
  } else if (is(L"itemhotbkcolor")) {
    hot_bk_color = ParseColor(value).value_or(0);
  } else if (is(L"itemselectedimage")) {
    selected_image = value;
  } else if (is(L"itemhotimage")) {
    hot_image = value;
  } else if (is(L"itemtextpadding")) {
    text_padding = ParseRect(value);
  } else if (is(L"itemheight")) {
    height = ParseInt(value);
  } else if (is(L"itemalign")) {
    // The alignment is reset first, and only the exact words "center" and "right" add to it; any
    // other value leaves it left-aligned.
    align = text_style::kVCenter | text_style::kSingleLine;
    if (value == L"center") align |= text_style::kCenter;
    if (value == L"right") align |= text_style::kRight;
  } else {
    return false;
  }
  return true;
}

int ListElement::GetIndex() const { return owner_ != nullptr ? owner_->IndexOfItem(this) : -1; }

bool ListElement::IsSelected() const {
  // The index is checked so that an element not found in its owner (-1) is not counted as selected
  // while the selection is cleared (-1).
  return owner_ != nullptr && owner_->GetCurSel() == GetIndex() && GetIndex() >= 0;
}

bool ListElement::Select() {
  // A disabled item cannot select itself.
  if (owner_ == nullptr || !enabled_) return false;
  return owner_->SelectItem(GetIndex());
}

void ListElement::DoEvent(Event& event) {
  if (TrackHot(event, hot_)) return;
  switch (event.type) {
    case EventType::kButtonDown:
    case EventType::kDoubleClick:
      if (enabled_) {
        // "itemclick" is sent before the selection changes.
        SendNotify(notify::kItemClick);
        Select();
      }
      return;
    // Button-up is consumed here and never reaches Label.
    case EventType::kButtonUp:
      return;
    case EventType::kKeyDown:
      // Return sends "itemclick" without selecting; other keys go on to Label.
      if (event.key == vk::kReturn && enabled_) {
        SendNotify(notify::kItemClick);
        return;
      }
      break;
    default:
      break;
  }
  Label::DoEvent(event);
}

Size ListElement::EstimateSize(Size available) const {
  Size size = Label::EstimateSize(available);
  // A zero height from Label falls back to the owner's item height.
  if (size.cy == 0 && owner_ != nullptr) size.cy = owner_->GetItemStyle().height;
  return size;
}

void ListElement::PaintBackground(Canvas& canvas) {
  Label::PaintBackground(canvas);
  if (owner_ == nullptr) return;
  const ListItemStyle& style = owner_->GetItemStyle();
  Color color = style.bk_color;
  const std::wstring* image = nullptr;
  // Selected takes precedence over hot; a zero colour or an empty image keeps the normal look.
  if (IsSelected()) {
    if (style.selected_bk_color != 0) color = style.selected_bk_color;
    if (!style.selected_image.empty()) image = &style.selected_image;
  } else if (hot_) {
    if (style.hot_bk_color != 0) color = style.hot_bk_color;
    if (!style.hot_image.empty()) image = &style.hot_image;
  }
  if (color != 0) canvas.FillRect(pos_, color);
  if (image != nullptr) DrawImage(canvas, *image);
}

void ListElement::PaintText(Canvas& canvas) {
  if (owner_ == nullptr) {
    Label::PaintText(canvas);
    return;
  }
  const ListItemStyle& style = owner_->GetItemStyle();
  // Precedence runs from the element's own colour to the style colour, then a selected or hot
  // override, then CurrentTextColor when all are zero.
  Color color = text_color_ != 0 ? text_color_ : style.text_color;
  if (IsSelected() && style.selected_text_color != 0) color = style.selected_text_color;
  if (!IsSelected() && hot_ && style.hot_text_color != 0) color = style.hot_text_color;
  if (color == 0) color = CurrentTextColor();
  const FontSpec font =
      manager_ != nullptr ? manager_->GetFont(font_ >= 0 ? font_ : style.font) : FontSpec{};
  // The element's padding is used only when it is not the all-zero rect.
  const Rect padding = text_padding_ == Rect{} ? style.text_padding : text_padding_;
  // The style's alignment is used here, not the element's own text_style_.
  canvas.DrawText(pos_.Deflate(padding), text_, font, color, style.align);
}

bool List::SelectItem(int index) {
  // The index -1 clears the selection. Reselecting the same index succeeds without a notification,
  // and a disabled item is refused.
  if (index < -1 || index >= GetCount()) return false;
  if (index == current_) return true;
  if (index >= 0 && !GetItemAt(index)->IsEnabled()) return false;
  const int old = current_;
  current_ = index;
  Invalidate();
  // The new index goes in the first parameter and the old index in the second.
  SendNotify(notify::kItemSelect, static_cast<NotifyWParam>(index), old);
  return true;
}

void List::SetAttribute(std::wstring_view name, std::wstring_view value) {
  if (!style_.Apply(name, value)) VerticalLayout::SetAttribute(name, value);
}

void List::DoEvent(Event& event) {
  if (MoveSelectionByKey(*this, event, GetCount())) return;
  VerticalLayout::DoEvent(event);
}

void List::OnItemRemoved(int index) { current_ = SelectionAfterRemoval(current_, index); }

void List::OnItemAdded(Control* control) {
  current_ = SelectionAfterInsertion(current_, this, *this, control);
}

Combo::Combo() { mouse_child_ = false; }

Combo::~Combo() {
  if (drop_down_ != nullptr) drop_down_->Forget();
}

void Combo::DropDownClosed(const ComboDropDown* drop_down) {
  // Only the drop-down being tracked clears the pointer, so a late close of an earlier one leaves
  // a newer pointer in place.
  if (drop_down_ == drop_down) drop_down_ = nullptr;
}

// Unlike List::SelectItem, this does not refuse disabled items.
bool Combo::SelectItem(int index) {
  if (index < -1 || index >= GetCount()) return false;
  if (index == current_) return true;
  const int old = current_;
  current_ = index;
  Invalidate();
  SendNotify(notify::kItemSelect, static_cast<NotifyWParam>(index), old);
  return true;
}

const std::wstring& Combo::GetText() const {
  // The static empty string gives a reference to return when no item is found at current_.
  static const std::wstring kEmpty;
  Control* item = GetItemAt(current_);
  return item != nullptr ? item->GetText() : kEmpty;
}

void Combo::SetAttribute(std::wstring_view name, std::wstring_view value) {
  auto is = [&](std::wstring_view n) { return EqualsNoCase(name, n); };
  if (style_.Apply(name, value)) {
    // Item attributes are recorded in order as well as applied, so the open list can be given
    // them.
    item_attributes_.emplace_back(name, value);
    return;
  }
  if (is(L"normalimage")) {
    images_.normal = value;
  } else if (is(L"hotimage")) {
    images_.hot = value;
  } else if (is(L"disabledimage")) {
    images_.disabled = value;
  } else if (is(L"textpadding")) {
    text_padding_ = ParseRect(value);
  } else if (is(L"selectedid")) {
    // The index is set directly and no "itemselect" is sent.
    current_ = ParseInt(value, -1);
  } else {
    Container::SetAttribute(name, value);
  }
}

void Combo::DoEvent(Event& event) {
  // Hover tracking and arrow keys come first, so the selection can change while the list is
  // closed.
  if (TrackHot(event, hot_) || MoveSelectionByKey(*this, event, GetCount())) return;
  if ((event.type == EventType::kButtonDown || event.type == EventType::kDoubleClick) && enabled_) {
    // While the list is open a press here opens no second one.
    if (drop_down_ == nullptr) drop_down_ = ComboDropDown::Open(*this);
    return;
  }
  Container::DoEvent(event);
}

// Hits resolve to the combo itself and never to its items, so every click inside reaches the
// combo's DoEvent.
Control* Combo::FindAt(Point point) {
  if (!visible_ || !pos_.Contains(point)) return nullptr;
  return mouse_enabled_ ? this : nullptr;
}

void Combo::LayoutChildren(const Rect&) {
  // Items live in the drop-down, not in the combo's own area.
}

void Combo::Paint(Canvas& canvas) {
  if (!visible_ || pos_.IsEmpty()) return;
  PaintBackground(canvas);
  const std::wstring_view image =
      images_.Pick({enabled_, false, hot_, false}, StateImages::Precedence::kHotFirst);
  if (!image.empty()) DrawImage(canvas, image);
  const std::wstring& text = GetText();
  // The text uses the item style's font and colour, not those of the selected item.
  if (!text.empty() && manager_ != nullptr) {
    const Color color = style_.text_color != 0 ? style_.text_color : manager_->GetDefaultTextColor();
    canvas.DrawText(pos_.Deflate(text_padding_), text, manager_->GetFont(style_.font), color,
                    text_style::kSingleLine | text_style::kVCenter);
  }
  PaintBorder(canvas);
}

// Both controls use the same helpers, so their selection bookkeeping matches.
void Combo::OnItemRemoved(int index) { current_ = SelectionAfterRemoval(current_, index); }

void Combo::OnItemAdded(Control* control) {
  current_ = SelectionAfterInsertion(current_, this, *this, control);
}

}  // namespace ui
