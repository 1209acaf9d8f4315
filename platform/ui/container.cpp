/*
 * Implements how containers own, lay out, hit-test and paint their children. Children live as
 * unique_ptrs in items_, in insertion order. AddAt hands each new child this container's manager
 * and calls OnItemAdded, while Detach makes the manager reap every control in the removed subtree
 * before unlinking it. SetPos stores the rectangle and then calls the virtual LayoutChildren with
 * the rectangle shrunk by the inset; StackLayout and TileLayout override it, and TabLayout keeps
 * only its current child visible. Paint draws the children inside a clip of the container's
 * rectangle, between Save and Restore.
 */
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
  // The index may equal the count to append: with 3 children, index 3 appends and index 4 fails.
  if (!control || index < 0 || index > GetCount()) return nullptr;
  Control* raw = control.get();
  items_.insert(items_.begin() + index, std::move(control));
  raw->SetManager(manager_, this);
  // The child already has its manager and parent here, so OnItemAdded can rely on them.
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
  // Moved out before the erase so the child outlives its slot.
  auto owned = std::move(items_[static_cast<size_t>(index)]);
  items_.erase(items_.begin() + index);
  if (manager_ != nullptr) {
    // ForEach visits the child and all its descendants, so the manager drops every control of the
    // subtree, not only the child.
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
  // The children are laid out again on every position change, inside pos_ shrunk by the inset.
  LayoutChildren(pos_.Deflate(inset_));
}

void Container::PlaceFloat(Control* child) const {
  child->SetPos(child->GetFloatPos().Offset(pos_.left, pos_.top));
}

// The plain container gives every visible non-floating child the whole inner area, so they
// overlap.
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
    // Children are searched from last to first; later children paint on top, so they also win the
    // hit test.
    for (auto it = items_.rbegin(); it != items_.rend(); ++it) {
      if (Control* found = (*it)->FindAt(point)) return found;
    }
  }
  // A point inside the container but over no child returns the container only when its mouse is
  // enabled.
  return mouse_enabled_ ? this : nullptr;
}

void Container::Paint(Canvas& canvas) {
  if (!visible_ || pos_.IsEmpty()) return;
  // The order is background, status image, text, children, then border, so the border is drawn
  // over the children.
  PaintBackground(canvas);
  PaintStatusImage(canvas);
  PaintText(canvas);
  canvas.Save();
  canvas.ClipRect(pos_);
  for (auto& item : items_) {
    // Children whose rectangle misses pos_ are skipped entirely.
    if (item->IsVisible() && !item->GetPos().Intersect(pos_).IsEmpty()) item->Paint(canvas);
  }
  canvas.Restore();
  PaintBorder(canvas);
}

namespace {

int Clamp(int value, int low, int high) { return std::max(low, std::min(value, high)); }

// Sizes, paddings and limits of a stack layout read along its axis ("main") and across it.
struct StackAxis {
  // True maps "main" to height, top and bottom; false maps it to width, left and right.
  bool vertical;

  int& Main(Size& size) const { return vertical ? size.cy : size.cx; }
  int Main(const Size& size) const { return vertical ? size.cy : size.cx; }
  int Cross(const Size& size) const { return vertical ? size.cx : size.cy; }
  int MainStart(const Rect& rect) const { return vertical ? rect.top : rect.left; }
  int MainEnd(const Rect& rect) const { return vertical ? rect.bottom : rect.right; }
  int CrossStart(const Rect& rect) const { return vertical ? rect.left : rect.top; }
  int CrossEnd(const Rect& rect) const { return vertical ? rect.right : rect.bottom; }
  int ClampMain(const Control& item, int length) const {
    return vertical ? Clamp(length, item.GetMinHeight(), item.GetMaxHeight())
                    : Clamp(length, item.GetMinWidth(), item.GetMaxWidth());
  }
  int ClampCross(const Control& item, int length) const {
    return vertical ? Clamp(length, item.GetMinWidth(), item.GetMaxWidth())
                    : Clamp(length, item.GetMinHeight(), item.GetMaxHeight());
  }
  // For example, vertical with main 10, cross 5 and lengths 20 and 30 gives {5, 10, 35, 30}.
  Rect Place(int main, int cross, int main_length, int cross_length) const {
    return vertical ? Rect{cross, main, cross + cross_length, main + main_length}
                    : Rect{main, cross, main + main_length, cross + cross_length};
  }
};

}  // namespace

// Keeps its own main length when it has one. Otherwise it sums the inset, each visible
// non-floating child's length and padding, and the gaps. For example, an inset of 2 and 2 plus
// children of 20 and 30 with childpadding 4 gives 4 + 50 + 4 = 58. A child without a length, or no
// such children, leaves the size unchanged.
Size StackLayout::EstimateSize(Size available) const {
  const StackAxis axis{vertical_};
  Size size = Control::EstimateSize(available);
  if (axis.Main(size) != 0) return size;
  // Fixed children decide the length when all are fixed.
  int total = axis.MainStart(inset_) + axis.MainEnd(inset_);
  int shown = 0;
  for (const auto& item : items_) {
    if (!item->IsVisible() || item->IsFloat()) continue;
    const int length = axis.Main(item->EstimateSize(available));
    if (length == 0) return size;
    total += length + axis.MainStart(item->GetPadding()) + axis.MainEnd(item->GetPadding());
    ++shown;
  }
  if (shown == 0) return size;
  axis.Main(size) = total + child_padding_ * (shown - 1);
  return size;
}

void StackLayout::LayoutChildren(const Rect& inner) {
  const StackAxis axis{vertical_};
  const Size available{inner.Width(), inner.Height()};
  int fixed = 0;
  int adjustable = 0;
  int shown = 0;
  // The first pass adds up the clamped fixed lengths, all paddings and gaps, and counts the
  // children without a length.
  for (auto& item : items_) {
    if (!item->IsVisible() || item->IsFloat()) continue;
    ++shown;
    const int length = axis.Main(item->EstimateSize(available));
    fixed += axis.MainStart(item->GetPadding()) + axis.MainEnd(item->GetPadding());
    if (length == 0) {
      ++adjustable;
    } else {
      fixed += axis.ClampMain(*item, length);
    }
  }
  if (shown > 1) fixed += child_padding_ * (shown - 1);
  // Never negative; when the fixed parts overflow, the adjustable children get 0 before clamping.
  const int spare = std::max(0, axis.Main(available) - fixed);
  int remaining_adjustable = adjustable;
  int remaining_spare = spare;
  int position = axis.MainStart(inner);
  for (auto& item : items_) {
    // Floating children are placed but take no room in the stack.
    if (!item->IsVisible()) continue;
    if (item->IsFloat()) {
      PlaceFloat(item.get());
      continue;
    }
    const Size estimate = item->EstimateSize(available);
    const Rect& padding = item->GetPadding();
    int length = axis.Main(estimate);
    if (length == 0) {
      // The spare is split evenly and the last adjustable child takes the remainder: with 100
      // spare and three children they get 33, 33 and 34.
      length = remaining_adjustable > 1 ? spare / adjustable : remaining_spare;
      --remaining_adjustable;
      remaining_spare -= length;
    }
    length = axis.ClampMain(*item, length);
    int breadth = axis.Cross(estimate);
    if (breadth == 0) {
      // A child without a breadth spans the cross axis minus its own padding.
      breadth = axis.Cross(available) - axis.CrossStart(padding) - axis.CrossEnd(padding);
    }
    breadth = axis.ClampCross(*item, breadth);
    position += axis.MainStart(padding);
    const int across = axis.CrossStart(inner) + axis.CrossStart(padding);
    item->SetPos(axis.Place(position, across, length, breadth));
    // The next child starts after this one's length, its end padding and the gap.
    position += length + axis.MainEnd(padding) + child_padding_;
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
    // With a cell width, the columns follow the width: a width of 310, cells of 100 and padding of
    // 5 give (310 + 5) / (100 + 5) = 3, stored into columns_.
    columns_ = std::max(1, (inner.Width() + child_padding_) / (cell.cx + child_padding_));
  } else {
    // Without one, the width is split among columns_: (310 − 2 × 5) / 3 = 100.
    cell.cx = (inner.Width() - child_padding_ * (columns_ - 1)) / columns_;
  }
  // Without a cell height the cells are square.
  if (cell.cy <= 0) cell.cy = cell.cx;
  int index = 0;
  for (auto& item : items_) {
    if (!item->IsVisible()) continue;
    if (item->IsFloat()) {
      PlaceFloat(item.get());
      continue;
    }
    // index counts only visible non-floating children, so hidden ones leave no empty cell.
    const int column = index % columns_;
    const int row = index / columns_;
    const int x = inner.left + column * (cell.cx + child_padding_);
    const int y = inner.top + row * (cell.cy + child_padding_);
    const Rect& padding = item->GetPadding();
    // The child's padding shrinks it inside its cell.
    item->SetPos({x + padding.left, y + padding.top, x + cell.cx - padding.right,
                  y + cell.cy - padding.bottom});
    ++index;
  }
}

bool TabLayout::SelectItem(int index) {
  if (index < 0 || index >= GetCount()) return false;
  current_ = index;
  // Every other child is hidden; only the selected one stays visible.
  for (int i = 0; i < GetCount(); ++i) GetItemAt(i)->SetVisible(i == index);
  NeedUpdate();
  return true;
}

bool TabLayout::SelectItem(Control* control) { return SelectItem(GetItemIndex(control)); }

void TabLayout::SetAttribute(std::wstring_view name, std::wstring_view value) {
  if (EqualsNoCase(name, L"selectedid")) {
    // The index is stored as given. Existing children are shown or hidden against it, and
    // OnItemAdded applies it to children added later.
    current_ = ParseInt(value);
    for (int i = 0; i < GetCount(); ++i) GetItemAt(i)->SetVisible(i == current_);
  } else {
    Container::SetAttribute(name, value);
  }
}

// Runs after the insertion, so adding at or before current_ pushes the shown child to another
// index. For example, with current_ 0, a child added at 0 is shown and the old first child is
// hidden.
void TabLayout::OnItemAdded(Control* control) {
  control->SetVisible(GetItemIndex(control) == current_);
  // Indexes after the insertion moved: keep only the current one visible.
  for (int i = 0; i < GetCount(); ++i) GetItemAt(i)->SetVisible(i == current_);
}

}  // namespace ui
