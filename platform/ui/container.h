// Controls that hold other controls: the plain container (children over each other),
// vertical and horizontal layouts, the tile layout and the tab layout.
#pragma once

#include <memory>
#include <vector>

#include "platform/ui/control.h"

namespace ui {

class Container : public Control {
 public:
  Container();
  ~Container() override;
  std::wstring_view GetClass() const override { return L"Container"; }

  int GetCount() const { return static_cast<int>(items_.size()); }
  Control* GetItemAt(int index) const;
  int GetItemIndex(const Control* control) const;
  // Takes ownership; returns the control (null when `control` is null or the index is out
  // of range).
  Control* Add(std::unique_ptr<Control> control);
  Control* AddAt(std::unique_ptr<Control> control, int index);
  // Removes and destroys the child; false when it is not a child.
  bool Remove(Control* control);
  bool RemoveAt(int index);
  void RemoveAll();
  // Removes the child without destroying it.
  std::unique_ptr<Control> Detach(Control* control);

  const Rect& GetInset() const { return inset_; }
  void SetInset(const Rect& inset);
  int GetChildPadding() const { return child_padding_; }
  void SetChildPadding(int padding);
  bool IsMouseChildEnabled() const { return mouse_child_; }

  void SetPos(const Rect& rect) override;
  void SetAttribute(std::wstring_view name, std::wstring_view value) override;
  void SetManager(PaintManager* manager, Control* parent) override;
  void ForEach(const std::function<void(Control*)>& visit) override;
  Control* FindAt(Point point) override;
  void Paint(Canvas& canvas) override;

 protected:
  // Places a floating child by its float rectangle relative to this container.
  void PlaceFloat(Control* child) const;
  // Lays out the children inside `inner`; the plain container gives each the whole area.
  virtual void LayoutChildren(const Rect& inner);
  // Called when a child joins (after it got its manager).
  virtual void OnItemAdded(Control*) {}
  // Called after the child at `index` left.
  virtual void OnItemRemoved(int) {}

  std::vector<std::unique_ptr<Control>> items_;
  Rect inset_;
  int child_padding_ = 0;
  bool mouse_child_ = true;
};

// Children one after another along an axis, each as long as it estimates itself; the
// children without a length share what is left.
class StackLayout : public Container {
 public:
  Size EstimateSize(Size available) const override;

 protected:
  explicit StackLayout(bool vertical) : vertical_(vertical) {}
  void LayoutChildren(const Rect& inner) override;

 private:
  bool vertical_;
};

class VerticalLayout : public StackLayout {
 public:
  VerticalLayout() : StackLayout(true) {}
  std::wstring_view GetClass() const override { return L"VerticalLayout"; }
};

class HorizontalLayout : public StackLayout {
 public:
  HorizontalLayout() : StackLayout(false) {}
  std::wstring_view GetClass() const override { return L"HorizontalLayout"; }
};

// Children in rows of equal cells of `itemsize`, left to right, then top to bottom.
class TileLayout : public Container {
 public:
  std::wstring_view GetClass() const override { return L"TileLayout"; }
  Size GetItemSize() const { return item_size_; }
  void SetItemSize(Size size);
  // Columns of the last layout (or the "columns" attribute when there is no item size).
  int GetColumns() const { return columns_; }
  void SetColumns(int columns);
  void SetAttribute(std::wstring_view name, std::wstring_view value) override;

 protected:
  void LayoutChildren(const Rect& inner) override;

 private:
  Size item_size_;
  int columns_ = 1;
};

// Shows one child at a time.
class TabLayout : public Container {
 public:
  std::wstring_view GetClass() const override { return L"TabLayout"; }
  int GetCurSel() const { return current_; }
  // False for an index out of range.
  bool SelectItem(int index);
  bool SelectItem(Control* control);
  void SetAttribute(std::wstring_view name, std::wstring_view value) override;

 protected:
  void OnItemAdded(Control* control) override;

 private:
  int current_ = 0;
};

}  // namespace ui
