// A window's control tree and everything shared by its controls: the window attributes of
// the skin, fonts, default attributes, the resource path, focus and hover, the keyboard's
// focus order and default button, notifications, control timers, layout and painting (also
// to a PNG file).
#pragma once

#include <cairo.h>

#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/canvas.h"
#include "platform/ui/control.h"
#include "platform/ui/notification.h"
#include "platform/win/window_types.h"

namespace ui {

class Button;
class Option;

// What the manager needs from the window it lives in. Headless use needs none.
class PaintHost {
 public:
  virtual ~PaintHost() = default;
  virtual void InvalidateWindow() {}
  // A window timer whose WM_TIMER the host hands back to PaintManager::OnTimer.
  virtual bool SetWindowTimer(unsigned id, unsigned elapse_ms) = 0;
  virtual void KillWindowTimer(unsigned id) = 0;
  // Asks for FlushAsyncNotifications to run soon on the window's thread.
  virtual void ScheduleAsyncNotifications() {}
  // The window the tree is painted in (null headless without one).
  virtual win::HWND HostWindow() const { return nullptr; }
};

class PaintManager : public ImageResolver {
 public:
  PaintManager();
  ~PaintManager() override;
  PaintManager(const PaintManager&) = delete;
  PaintManager& operator=(const PaintManager&) = delete;

  // The folder the skins are read from, for every window of the process; switchable at
  // run time. A Windows path ("C:\...") goes through the drive table, a host path is used
  // as it is.
  static void SetResourcePath(std::wstring path);
  static std::wstring GetResourcePath();
  // This window's sub-folder of the resource path (may be empty).
  void SetSkinFolder(std::wstring folder) { skin_folder_ = std::move(folder); }
  const std::wstring& GetSkinFolder() const { return skin_folder_; }
  // A skin file name ("\" or "/") as a host path: in the skin folder, else in the resource
  // root; letter case is matched loosely. Empty when there is no resource path.
  std::filesystem::path ResolveFile(std::wstring_view file) const;
  std::filesystem::path ResolveImage(std::wstring_view file) const override;

  // Attributes of the skin's Window element.
  Size GetInitSize() const { return init_size_; }
  void SetInitSize(Size size) { init_size_ = size; }
  const Rect& GetCaptionRect() const { return caption_rect_; }
  void SetCaptionRect(const Rect& rect) { caption_rect_ = rect; }
  Size GetRoundCorner() const { return round_corner_; }
  void SetRoundCorner(Size size) { round_corner_ = size; }
  Size GetMinInfo() const { return min_info_; }
  Size GetMaxInfo() const { return max_info_; }
  const Rect& GetSizeBox() const { return size_box_; }
  void SetWindowAttribute(std::wstring_view name, std::wstring_view value);

  void AddFont(int id, const FontSpec& font, bool is_default);
  // The font of `id`; the default font when unknown (id -1 is always the default).
  FontSpec GetFont(int id) const;
  Color GetDefaultTextColor() const { return default_text_color_; }
  Color GetDefaultDisabledColor() const { return default_disabled_color_; }

  // Attributes applied to every control of a class before its own (the Default element).
  void AddDefaultAttributeList(std::wstring_view class_name, std::wstring list);
  std::wstring GetDefaultAttributeList(std::wstring_view class_name) const;

  // Takes the tree; the previous one is destroyed.
  void AttachDialog(std::unique_ptr<Control> root);
  Control* GetRoot() const { return root_.get(); }
  Control* FindControl(std::wstring_view name) const;
  Control* FindControl(Point point) const;
  template <class T>
  T* FindControlAs(std::wstring_view name) const {
    return dynamic_cast<T*>(FindControl(name));
  }
  // The options of a group, in tree order.
  std::vector<Option*> GetOptionGroup(std::wstring_view group) const;
  // A control is going away: forget it as focus, hover, capture and timer owner.
  void ReapControl(Control* control);

  void AddNotifier(INotify* notifier);
  void RemoveNotifier(INotify* notifier);
  void SendNotify(Control* sender, std::wstring_view type, NotifyWParam wparam = 0,
                  NotifyLParam lparam = 0, bool async = false);
  void SendNotify(Notification& notification, bool async = false);
  // Delivers queued asynchronous notifications whose sender still exists.
  void FlushAsyncNotifications();

  Control* GetFocus() const { return focus_; }
  void SetFocus(Control* control);
  // Whether a control is in the keyboard's focus order: an edit, button or option that is
  // shown, enabled (its containers too), laid out and not taken out with keyboard="false".
  static bool TakesTabFocus(const Control* control);
  // The control of the focus order after (or before) the focused one, in tree order, round
  // from the end to the start; the first (or last) without a focus. Null when none.
  Control* NextTabFocus(bool forward) const;
  // Tab and Shift+Tab: focuses NextTabFocus with a visible focus ring. False when none.
  bool MoveFocus(bool forward);
  // Focuses the first edit of the focus order (a window's opening); false when none.
  bool FocusFirstEdit();
  // Whether the focus ring is drawn: the focus came by the keyboard, onto a control that
  // shows no caret.
  bool IsFocusRingShown() const;
  // The first shown, enabled button marked default, in tree order; null when none. Enter
  // presses it unless the focus keeps Enter (a focused push button, an edit that wants it).
  Button* GetDefaultButton() const;
  Control* GetHover() const { return hover_; }
  Point GetMousePos() const { return mouse_pos_; }

  // Input in client coordinates; true when a control took it.
  bool OnMouseMove(Point point);
  bool OnButtonDown(Point point);
  bool OnButtonUp(Point point);
  bool OnDoubleClick(Point point);
  bool OnRightButtonUp(Point point);
  void OnMouseLeaveWindow();
  bool OnKeyDown(int key);
  bool OnKeyUp(int key);
  // The window lost the keyboard: keys held are forgotten.
  void OnKeyboardLost() { shift_down_ = false; }
  bool OnChar(wchar_t ch);
  // A window timer of the host fired.
  bool OnTimer(unsigned window_timer_id);

  // Control timers, kept on the host's window timers.
  bool SetTimer(Control* control, unsigned id, unsigned elapse_ms);
  bool KillTimer(Control* control, unsigned id);
  void KillTimers(Control* control);
  bool HasTimer(const Control* control, unsigned id) const;

  void SetHost(PaintHost* host) { host_ = host; }
  PaintHost* GetHost() const { return host_; }
  // The window of the tree, for the windows a control opens (null without one).
  win::HWND GetPaintWindow() const { return host_ != nullptr ? host_->HostWindow() : nullptr; }

  void SetClientSize(Size size);
  Size GetClientSize() const { return client_size_; }
  void NeedUpdate() { needs_layout_ = true; }
  bool IsUpdateNeeded() const { return needs_layout_; }
  // Lays the tree out over the client area when something changed.
  void UpdateLayout();
  void Invalidate();

  // Paints the whole window (laid out first). Outside the round corners stays transparent.
  void Paint(cairo_t* cr);
  // The window as an ARGB32 surface of the client size (caller destroys it).
  cairo_surface_t* RenderSurface();
  bool RenderToPng(const std::filesystem::path& path);

 private:
  struct ControlTimer {
    Control* control;
    unsigned id;
    unsigned window_id;
    unsigned elapse_ms;
  };
  Control* HitTest(Point point) const;
  // Enter for the default button; false when the focus takes it.
  bool PressDefaultButton();
  void PaintFocusRing(Canvas& canvas) const;
  void SetHover(Control* control, Point point);

  std::wstring skin_folder_;
  Size init_size_;
  Rect caption_rect_;
  Size round_corner_;
  Size min_info_;
  Size max_info_;
  Rect size_box_;
  std::map<int, FontSpec> fonts_;
  FontSpec default_font_;
  Color default_text_color_ = 0xFF000000;
  Color default_disabled_color_ = 0xFFA7A6AA;
  std::vector<std::pair<std::wstring, std::wstring>> default_attributes_;
  std::unique_ptr<Control> root_;
  std::vector<INotify*> notifiers_;
  std::deque<Notification> async_notifications_;
  Control* focus_ = nullptr;
  Control* hover_ = nullptr;
  Control* pressed_ = nullptr;
  bool focus_ring_ = false;
  bool shift_down_ = false;
  Point mouse_pos_;
  std::vector<ControlTimer> timers_;
  unsigned next_timer_id_ = 0x1000;
  PaintHost* host_ = nullptr;
  Size client_size_;
  bool needs_layout_ = true;
};

}  // namespace ui
