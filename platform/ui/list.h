// Lists of selectable items: List (items stacked vertically), ListLabelElement (an item
// with a text) and Combo (a closed list showing its selected item; a click opens the list,
// ComboDropDown).
#pragma once

#include <utility>
#include <vector>

#include "platform/ui/container.h"
#include "platform/ui/label.h"
#include "platform/ui/state_images.h"

namespace ui {

// How the items of a list look; shared by its items.
struct ListItemStyle {
  int font = -1;
  Color text_color = 0;
  Color selected_text_color = 0;
  Color hot_text_color = 0;
  Color bk_color = 0;
  Color selected_bk_color = 0;
  Color hot_bk_color = 0;
  std::wstring selected_image;
  std::wstring hot_image;
  Rect text_padding;
  unsigned align = text_style::kVCenter | text_style::kSingleLine;
  int height = 0;
  // Applies an "item..." attribute; false for other names.
  bool Apply(std::wstring_view name, std::wstring_view value);
};

class ListElement;

// A control whose children are list elements.
class ListOwner {
 public:
  virtual ~ListOwner() = default;
  virtual int GetCurSel() const = 0;
  // Selects the item at `index` (-1 clears); sends "itemselect" when it changes.
  virtual bool SelectItem(int index) = 0;
  virtual const ListItemStyle& GetItemStyle() const = 0;
  virtual int IndexOfItem(const ListElement* item) const = 0;
};

class ListElement : public Label {
 public:
  std::wstring_view GetClass() const override { return L"ListElement"; }
  ListOwner* GetOwner() const { return owner_; }
  void SetOwner(ListOwner* owner) { owner_ = owner; }
  int GetIndex() const;
  bool IsSelected() const;
  // Selects this item in its owner.
  bool Select();
  bool IsHot() const { return hot_; }

  void DoEvent(Event& event) override;
  Size EstimateSize(Size available) const override;

 protected:
  void PaintBackground(Canvas& canvas) override;
  void PaintText(Canvas& canvas) override;

  ListOwner* owner_ = nullptr;
  bool hot_ = false;
};

class ListLabelElement : public ListElement {
 public:
  std::wstring_view GetClass() const override { return L"ListLabelElement"; }
};

class List : public VerticalLayout, public ListOwner {
 public:
  std::wstring_view GetClass() const override { return L"List"; }
  int GetCurSel() const override { return current_; }
  bool SelectItem(int index) override;
  const ListItemStyle& GetItemStyle() const override { return style_; }
  int IndexOfItem(const ListElement* item) const override { return GetItemIndex(item); }
  void SetAttribute(std::wstring_view name, std::wstring_view value) override;
  void DoEvent(Event& event) override;

 protected:
  void OnItemAdded(Control* control) override;
  void OnItemRemoved(int index) override;

 private:
  ListItemStyle style_;
  int current_ = -1;
};

class ComboDropDown;

class Combo : public Container, public ListOwner {
 public:
  Combo();
  ~Combo() override;
  std::wstring_view GetClass() const override { return L"Combo"; }
  int GetCurSel() const override { return current_; }
  bool SelectItem(int index) override;
  const ListItemStyle& GetItemStyle() const override { return style_; }
  int IndexOfItem(const ListElement* item) const override { return GetItemIndex(item); }
  // The selected item's text.
  const std::wstring& GetText() const override;
  // The "item..." attributes as the skin gave them, for the open list.
  const std::vector<std::pair<std::wstring, std::wstring>>& GetItemAttributes() const { return item_attributes_; }
  bool IsDroppedDown() const { return drop_down_ != nullptr; }

  void SetAttribute(std::wstring_view name, std::wstring_view value) override;
  void DoEvent(Event& event) override;
  Control* FindAt(Point point) override;
  void Paint(Canvas& canvas) override;

 protected:
  void LayoutChildren(const Rect& inner) override;
  void OnItemAdded(Control* control) override;
  void OnItemRemoved(int index) override;

 private:
  friend class ComboDropDown;
  void DropDownClosed(const ComboDropDown* drop_down);

  ListItemStyle style_;
  std::vector<std::pair<std::wstring, std::wstring>> item_attributes_;
  int current_ = -1;
  StateImages images_;
  Rect text_padding_;
  bool hot_ = false;
  ComboDropDown* drop_down_ = nullptr;
};

}  // namespace ui
