#include "platform/ui/container.h"

#include "platform/ui/paint_manager.h"

namespace ui {

Container::Container() = default;

Container::~Container() {
  // Children go first, while this container is still whole.
  items_.clear();
}

Control* Container::GetItemAt(int index) const {
  if (index < 0 || index >= GetCount()) return nullptr;
  return items_[static_cast<size_t>(index)].get();
}

int Container::GetItemIndex(const Control* control) const {
  for (size_t i = 0; i < items_.size(); ++i) {
    if (items_[i].get() == control) return static_cast<int>(i);
  }
  return -1;
}

Control* Container::Add(std::unique_ptr<Control> control) {
  return AddAt(std::move(control), GetCount());
}

Control* Container::AddAt(std::unique_ptr<Control> control, int index) {
  if (!control || index < 0 || index > GetCount()) return nullptr;
  Control* raw = control.get();
  items_.insert(items_.begin() + index, std::move(control));
  raw->SetManager(manager_, this);
  OnItemAdded(raw);
  NeedUpdate();
  return raw;
}

bool Container::Remove(Control* control) { return Detach(control) != nullptr; }

bool Container::RemoveAt(int index) { return Remove(GetItemAt(index)); }

void Container::RemoveAll() {
  while (!items_.empty()) Remove(items_.back().get());
}

std::unique_ptr<Control> Container::Detach(Control* control) {
  const int index = GetItemIndex(control);
  if (index < 0) return nullptr;
  auto owned = std::move(items_[static_cast<size_t>(index)]);
  items_.erase(items_.begin() + index);
  if (manager_ != nullptr) {
    owned->ForEach([this](Control* c) { manager_->ReapControl(c); });
  }
  owned->SetManager(nullptr, nullptr);
  OnItemRemoved(index);
  NeedUpdate();
  return owned;
}

void Container::SetInset(const Rect& inset) {
  inset_ = inset;
  NeedUpdate();
}

void Container::SetChildPadding(int padding) {
  child_padding_ = padding;
  NeedUpdate();
}

void Container::SetPos(const Rect& rect) {
  Control::SetPos(rect);
  LayoutChildren(pos_.Deflate(inset_));
}

void Container::PlaceFloat(Control* child) const {
  child->SetPos(child->GetFloatPos().Offset(pos_.left, pos_.top));
}

void Container::LayoutChildren(const Rect& inner) {
  for (auto& item : items_) {
    if (!item->IsVisible()) continue;
    if (item->IsFloat()) {
      PlaceFloat(item.get());
    } else {
      item->SetPos(inner);
    }
  }
}

void Container::SetAttribute(std::wstring_view name, std::wstring_view value) {
  if (EqualsNoCase(name, L"inset")) {
    SetInset(ParseRect(value));
  } else if (EqualsNoCase(name, L"childpadding")) {
    SetChildPadding(ParseInt(value));
  } else if (EqualsNoCase(name, L"mousechild")) {
    mouse_child_ = ParseBool(value);
  } else {
    Control::SetAttribute(name, value);
  }
}

void Container::SetManager(PaintManager* manager, Control* parent) {
  Control::SetManager(manager, parent);
  for (auto& item : items_) item->SetManager(manager, this);
}

void Container::ForEach(const std::function<void(Control*)>& visit) {
  visit(this);
  for (size_t i = 0; i < items_.size(); ++i) items_[i]->ForEach(visit);
}

Control* Container::FindAt(Point point) {
  if (!visible_ || !pos_.Contains(point)) return nullptr;
  if (mouse_child_) {
    for (auto it = items_.rbegin(); it != items_.rend(); ++it) {
      if (Control* found = (*it)->FindAt(point)) return found;
    }
  }
  return mouse_enabled_ ? this : nullptr;
}

void Container::Paint(Canvas& canvas) {
  if (!visible_ || pos_.IsEmpty()) return;
  PaintBackground(canvas);
  PaintStatusImage(canvas);
  PaintText(canvas);
  canvas.Save();
  canvas.ClipRect(pos_);
  for (auto& item : items_) {
    if (item->IsVisible() && !item->GetPos().Intersect(pos_).IsEmpty()) item->Paint(canvas);
  }
  canvas.Restore();
  PaintBorder(canvas);
}

namespace {

int Clamp(int value, int low, int high) { return std::max(low, std::min(value, high)); }

}  // namespace

Size VerticalLayout::EstimateSize(Size available) const {
  Size size = Control::EstimateSize(available);
  if (size.cy != 0) return size;
  // Fixed children decide the height when all are fixed.
  int total = inset_.top + inset_.bottom;
  int shown = 0;
  for (const auto& item : items_) {
    if (!item->IsVisible() || item->IsFloat()) continue;
    const int h = item->EstimateSize(available).cy;
    if (h == 0) return size;
    total += h + item->GetPadding().top + item->GetPadding().bottom;
    ++shown;
  }
  if (shown == 0) return size;
  size.cy = total + child_padding_ * (shown - 1);
  return size;
}

void VerticalLayout::LayoutChildren(const Rect& inner) {
  const Size available{inner.Width(), inner.Height()};
  int fixed = 0;
  int adjustable = 0;
  int shown = 0;
  for (auto& item : items_) {
    if (!item->IsVisible() || item->IsFloat()) continue;
    ++shown;
    const int h = item->EstimateSize(available).cy;
    fixed += item->GetPadding().top + item->GetPadding().bottom;
    if (h == 0) {
      ++adjustable;
    } else {
      fixed += Clamp(h, item->GetMinHeight(), item->GetMaxHeight());
    }
  }
  if (shown > 1) fixed += child_padding_ * (shown - 1);
  const int spare = std::max(0, available.cy - fixed);
  int remaining_adjustable = adjustable;
  int remaining_spare = spare;
  int y = inner.top;
  for (auto& item : items_) {
    if (!item->IsVisible()) continue;
    if (item->IsFloat()) {
      PlaceFloat(item.get());
      continue;
    }
    const Size estimate = item->EstimateSize(available);
    const Rect& padding = item->GetPadding();
    int h = estimate.cy;
    if (h == 0) {
      h = remaining_adjustable > 1 ? spare / adjustable : remaining_spare;
      --remaining_adjustable;
      remaining_spare -= h;
    }
    h = Clamp(h, item->GetMinHeight(), item->GetMaxHeight());
    int w = estimate.cx;
    if (w == 0) w = available.cx - padding.left - padding.right;
    w = Clamp(w, item->GetMinWidth(), item->GetMaxWidth());
    y += padding.top;
    const int x = inner.left + padding.left;
    item->SetPos({x, y, x + w, y + h});
    y += h + padding.bottom + child_padding_;
  }
}

Size HorizontalLayout::EstimateSize(Size available) const {
  Size size = Control::EstimateSize(available);
  if (size.cx != 0) return size;
  int total = inset_.left + inset_.right;
  int shown = 0;
  for (const auto& item : items_) {
    if (!item->IsVisible() || item->IsFloat()) continue;
    const int w = item->EstimateSize(available).cx;
    if (w == 0) return size;
    total += w + item->GetPadding().left + item->GetPadding().right;
    ++shown;
  }
  if (shown == 0) return size;
  size.cx = total + child_padding_ * (shown - 1);
  return size;
}

void HorizontalLayout::LayoutChildren(const Rect& inner) {
  const Size available{inner.Width(), inner.Height()};
  int fixed = 0;
  int adjustable = 0;
  int shown = 0;
  for (auto& item : items_) {
    if (!item->IsVisible() || item->IsFloat()) continue;
    ++shown;
    const int w = item->EstimateSize(available).cx;
    fixed += item->GetPadding().left + item->GetPadding().right;
    if (w == 0) {
      ++adjustable;
    } else {
      fixed += Clamp(w, item->GetMinWidth(), item->GetMaxWidth());
    }
  }
  if (shown > 1) fixed += child_padding_ * (shown - 1);
  const int spare = std::max(0, available.cx - fixed);
  int remaining_adjustable = adjustable;
  int remaining_spare = spare;
  int x = inner.left;
  for (auto& item : items_) {
    if (!item->IsVisible()) continue;
    if (item->IsFloat()) {
      PlaceFloat(item.get());
      continue;
    }
    const Size estimate = item->EstimateSize(available);
    const Rect& padding = item->GetPadding();
    int w = estimate.cx;
    if (w == 0) {
      w = remaining_adjustable > 1 ? spare / adjustable : remaining_spare;
      --remaining_adjustable;
      remaining_spare -= w;
    }
    w = Clamp(w, item->GetMinWidth(), item->GetMaxWidth());
    int h = estimate.cy;
    if (h == 0) h = available.cy - padding.top - padding.bottom;
    h = Clamp(h, item->GetMinHeight(), item->GetMaxHeight());
    x += padding.left;
    const int y = inner.top + padding.top;
    item->SetPos({x, y, x + w, y + h});
    x += w + padding.right + child_padding_;
  }
}

void TileLayout::SetItemSize(Size size) {
  item_size_ = size;
  NeedUpdate();
}

void TileLayout::SetColumns(int columns) {
  columns_ = std::max(columns, 1);
  NeedUpdate();
}

void TileLayout::SetAttribute(std::wstring_view name, std::wstring_view value) {
  if (EqualsNoCase(name, L"itemsize")) {
    SetItemSize(ParseSize(value));
  } else if (EqualsNoCase(name, L"columns")) {
    SetColumns(ParseInt(value, 1));
  } else {
    Container::SetAttribute(name, value);
  }
}

void TileLayout::LayoutChildren(const Rect& inner) {
  Size cell = item_size_;
  if (cell.cx > 0) {
    columns_ = std::max(1, (inner.Width() + child_padding_) / (cell.cx + child_padding_));
  } else {
    cell.cx = (inner.Width() - child_padding_ * (columns_ - 1)) / columns_;
  }
  if (cell.cy <= 0) cell.cy = cell.cx;
  int index = 0;
  for (auto& item : items_) {
    if (!item->IsVisible()) continue;
    if (item->IsFloat()) {
      PlaceFloat(item.get());
      continue;
    }
    const int column = index % columns_;
    const int row = index / columns_;
    const int x = inner.left + column * (cell.cx + child_padding_);
    const int y = inner.top + row * (cell.cy + child_padding_);
    const Rect& padding = item->GetPadding();
    item->SetPos({x + padding.left, y + padding.top, x + cell.cx - padding.right,
                  y + cell.cy - padding.bottom});
    ++index;
  }
}

bool TabLayout::SelectItem(int index) {
  if (index < 0 || index >= GetCount()) return false;
  current_ = index;
  for (int i = 0; i < GetCount(); ++i) GetItemAt(i)->SetVisible(i == index);
  NeedUpdate();
  return true;
}

bool TabLayout::SelectItem(Control* control) { return SelectItem(GetItemIndex(control)); }

void TabLayout::SetAttribute(std::wstring_view name, std::wstring_view value) {
  if (EqualsNoCase(name, L"selectedid")) {
    current_ = ParseInt(value);
    for (int i = 0; i < GetCount(); ++i) GetItemAt(i)->SetVisible(i == current_);
  } else {
    Container::SetAttribute(name, value);
  }
}

void TabLayout::OnItemAdded(Control* control) {
  control->SetVisible(GetItemIndex(control) == current_);
  // Indexes after the insertion moved: keep only the current one visible.
  for (int i = 0; i < GetCount(); ++i) GetItemAt(i)->SetVisible(i == current_);
}

}  // namespace ui
