// The base of every control in a window's control tree: name, text, position, layout
// hints, visibility, background and the attribute names of the skin files.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/ui/attribute_text.h"
#include "platform/ui/canvas.h"
#include "platform/ui/geometry.h"
#include "platform/ui/notification.h"

namespace ui {

class PaintManager;

class Control {
 public:
  Control();
  virtual ~Control();
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  virtual std::wstring_view GetClass() const { return L"Control"; }

  const std::wstring& GetName() const { return name_; }
  void SetName(std::wstring name) { name_ = std::move(name); }
  virtual const std::wstring& GetText() const { return text_; }
  virtual void SetText(std::wstring text);
  const std::wstring& GetToolTip() const { return tooltip_; }
  void SetToolTip(std::wstring text) { tooltip_ = std::move(text); }
  const std::wstring& GetUserData() const { return userdata_; }
  void SetUserData(std::wstring data) { userdata_ = std::move(data); }
  std::uintptr_t GetTag() const { return tag_; }
  void SetTag(std::uintptr_t tag) { tag_ = tag; }

  // Position in window client coordinates, as the last layout (or SetPos) gave it.
  const Rect& GetPos() const { return pos_; }
  // Places the control. A floating control also keeps the rectangle (relative to its
  // parent) and its size for later layouts.
  virtual void SetPos(const Rect& rect);
  bool IsFloat() const { return float_; }
  void SetFloat(bool value);
  // The "pos" rectangle of a floating control, relative to its parent's top-left.
  const Rect& GetFloatPos() const { return float_pos_; }
  void SetFloatPos(const Rect& relative);

  int GetFixedWidth() const { return fixed_width_; }
  void SetFixedWidth(int width);
  int GetFixedHeight() const { return fixed_height_; }
  void SetFixedHeight(int height);
  int GetMinWidth() const { return min_width_; }
  int GetMaxWidth() const { return max_width_; }
  int GetMinHeight() const { return min_height_; }
  int GetMaxHeight() const { return max_height_; }
  const Rect& GetPadding() const { return padding_; }
  void SetPadding(const Rect& padding);
  // Preferred size inside `available` (0 means "take what the layout gives").
  virtual Size EstimateSize(Size available) const;

  bool IsVisible() const { return visible_; }
  virtual void SetVisible(bool visible);
  // Visible itself and every ancestor.
  bool IsShown() const;
  bool IsEnabled() const { return enabled_; }
  virtual void SetEnabled(bool enabled);
  bool IsMouseEnabled() const { return mouse_enabled_; }
  void SetMouseEnabled(bool enabled) { mouse_enabled_ = enabled; }
  bool IsKeyboardEnabled() const { return keyboard_enabled_; }
  bool IsContextMenuUsed() const { return context_menu_; }
  bool IsFocused() const;
  void SetFocus();

  Color GetBkColor() const { return bkcolor_; }
  void SetBkColor(Color color);
  const std::wstring& GetBkImage() const { return bkimage_; }
  void SetBkImage(std::wstring image);

  // One skin attribute; unknown names are ignored.
  virtual void SetAttribute(std::wstring_view name, std::wstring_view value);
  // `name="value" name2="value2" ...`, each through SetAttribute.
  void ApplyAttributeList(std::wstring_view list);

  Control* GetParent() const { return parent_; }
  PaintManager* GetManager() const { return manager_; }
  // Attaches the control (and its children) to a window's manager under `parent`.
  virtual void SetManager(PaintManager* manager, Control* parent);

  // Calls `visit` for this control and every descendant, parents first.
  virtual void ForEach(const std::function<void(Control*)>& visit);
  Control* FindByName(std::wstring_view name);
  // The innermost shown control at `point` that takes the mouse, or null.
  virtual Control* FindAt(Point point);

  virtual void DoEvent(Event& event);
  virtual void Paint(Canvas& canvas);

  // Repaint / relayout requests to the manager.
  void Invalidate();
  void NeedUpdate();
  void NeedParentUpdate();

  // Sends a notification through the manager (nothing without one).
  void SendNotify(std::wstring_view type, NotifyWParam wparam = 0, NotifyLParam lparam = 0);

 protected:
  virtual void PaintBackground(Canvas& canvas);
  virtual void PaintStatusImage(Canvas& canvas);
  virtual void PaintText(Canvas& canvas);
  virtual void PaintBorder(Canvas& canvas);
  // Draws an image string over the control; false when there is nothing to draw.
  bool DrawImage(Canvas& canvas, std::wstring_view image_string);
  // Mouse enter and leave set `hot` and repaint; true when the event was one of them.
  bool TrackHot(const Event& event, bool& hot);

  PaintManager* manager_ = nullptr;
  Control* parent_ = nullptr;
  std::wstring name_;
  std::wstring text_;
  std::wstring tooltip_;
  std::wstring userdata_;
  std::uintptr_t tag_ = 0;
  Rect pos_;
  Rect float_pos_;
  bool float_ = false;
  int fixed_width_ = 0;
  int fixed_height_ = 0;
  int min_width_ = 0;
  int max_width_ = 9999;
  int min_height_ = 0;
  int max_height_ = 9999;
  Rect padding_;
  bool visible_ = true;
  bool enabled_ = true;
  bool mouse_enabled_ = true;
  bool keyboard_enabled_ = true;
  bool context_menu_ = false;
  Color bkcolor_ = 0;
  Color bkcolor2_ = 0;
  Color bordercolor_ = 0;
  int bordersize_ = 0;
  Size borderround_;
  std::wstring bkimage_;
};

}  // namespace ui
