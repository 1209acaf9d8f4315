/*
 * Holds a control's text, geometry, layout hints, visibility and colors, and turns each change
 * into a request to the attached PaintManager: Invalidate asks for a repaint, and NeedUpdate asks
 * for a relayout plus a repaint. Until SetManager stores a manager, the setters only store values.
 * Skin attributes arrive as name/value strings through SetAttribute or ApplyAttributeList and go
 * to the same setters. Paint runs background, status image, text and border in that order, and
 * derived controls fill the two empty hooks. Of the events, only timers are handled here; mouse
 * moves, key-downs and chars climb to the parent.
 */
#include "platform/ui/control.h"

#include "platform/ui/paint_manager.h"

namespace ui {

Control::Control() = default;

Control::~Control() {
  // While attached, the manager's ReapControl receives this control as it is destroyed.
  if (manager_ != nullptr) manager_->ReapControl(this);
}

void Control::SetText(std::wstring text) {
  // Equal text returns early, so setting an unchanged value causes no repaint.
  if (text_ == text) return;
  text_ = std::move(text);
  Invalidate();
}

void Control::SetPos(const Rect& rect) {
  pos_ = rect;
  // A floating control's rect is in client coordinates, so float_pos_ keeps it relative to the
  // parent's top-left, and its size becomes the fixed size for later layouts. For example, a
  // parent at (100,50) and a rect (110,60)-(210,90) give float_pos_ (10,10)-(110,40) and a fixed
  // size of 100x30. Without a parent the offset is zero.
  if (float_) {
    const Rect parent = parent_ != nullptr ? parent_->GetPos() : Rect{};
    float_pos_ = rect.Offset(-parent.left, -parent.top);
    fixed_width_ = rect.Width();
    fixed_height_ = rect.Height();
  }
  Invalidate();
}

void Control::SetFloat(bool value) {
  if (float_ == value) return;
  float_ = value;
  // Floating changes how the parent places its children, so this asks for a relayout and not just
  // a repaint.
  NeedParentUpdate();
}

void Control::SetFloatPos(const Rect& relative) {
  float_pos_ = relative;
  fixed_width_ = relative.Width();
  fixed_height_ = relative.Height();
  NeedParentUpdate();
}

void Control::SetFixedWidth(int width) {
  // A negative width is ignored and the old value stays; zero is accepted.
  if (width < 0) return;
  fixed_width_ = width;
  // For a floating control the right edge follows the new width, and the left edge stays put.
  if (float_) float_pos_.right = float_pos_.left + width;
  NeedParentUpdate();
}

void Control::SetFixedHeight(int height) {
  if (height < 0) return;
  fixed_height_ = height;
  if (float_) float_pos_.bottom = float_pos_.top + height;
  NeedParentUpdate();
}

void Control::SetPadding(const Rect& padding) {
  padding_ = padding;
  NeedParentUpdate();
}

// The available size is not used: the base answer is the fixed size, with 0 on any axis left open.
Size Control::EstimateSize(Size) const { return {fixed_width_, fixed_height_}; }

void Control::SetVisible(bool visible) {
  if (visible_ == visible) return;
  visible_ = visible;
  // Only hiding touches the focus, and only while a manager is attached.
  if (!visible && manager_ != nullptr) {
    // A hidden control loses the focus (and so does anything inside it).
    for (Control* focus = manager_->GetFocus(); focus != nullptr; focus = focus->parent_) {
      if (focus == this) {
        manager_->SetFocus(nullptr);
        break;
      }
    }
  }
  NeedParentUpdate();
}

bool Control::IsShown() const {
  // The walk reaches the root, so one hidden ancestor makes this false even when the control's own
  // flag is true.
  for (const Control* c = this; c != nullptr; c = c->parent_) {
    if (!c->visible_) return false;
  }
  return true;
}

void Control::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  Invalidate();
}

bool Control::IsFocused() const { return manager_ != nullptr && manager_->GetFocus() == this; }

void Control::SetFocus() {
  if (manager_ != nullptr) manager_->SetFocus(this);
}

void Control::SetBkColor(Color color) {
  bkcolor_ = color;
  Invalidate();
}

void Control::SetBkImage(std::wstring image) {
  bkimage_ = std::move(image);
  Invalidate();
}

void Control::SetAttribute(std::wstring_view name, std::wstring_view value) {
  // Names match case-insensitively; an unknown name misses every branch and changes nothing.
  auto is = [&](std::wstring_view n) { return EqualsNoCase(name, n); };
  if (is(L"name")) {
    SetName(std::wstring(value));
  } else if (is(L"text")) {
    SetText(std::wstring(value));
  } else if (is(L"tooltip")) {
    SetToolTip(std::wstring(value));
  } else if (is(L"userdata")) {
    SetUserData(std::wstring(value));
  } else if (is(L"pos")) {
    // Sets the float rectangle and fixed size directly; a rectangle whose right lies before its
    // left (or bottom before top) gets 0 on that axis.
    const Rect rect = ParseRect(value);
    float_pos_ = rect;
    fixed_width_ = std::max(rect.Width(), 0);
    fixed_height_ = std::max(rect.Height(), 0);
    NeedParentUpdate();
  } else if (is(L"float")) {
    SetFloat(ParseBool(value));
  } else if (is(L"width")) {
    SetFixedWidth(ParseInt(value));
  } else if (is(L"height")) {
    SetFixedHeight(ParseInt(value));
  } else if (is(L"minwidth")) {
    min_width_ = ParseInt(value);
  } else if (is(L"maxwidth")) {
    // 9999 is the fallback for an unparsable value and matches the field's initial value.
    max_width_ = ParseInt(value, 9999);
  } else if (is(L"minheight")) {
    min_height_ = ParseInt(value);
  } else if (is(L"maxheight")) {
    max_height_ = ParseInt(value, 9999);
  } else if (is(L"padding")) {
    SetPadding(ParseRect(value));
  } else if (is(L"visible")) {
    SetVisible(ParseBool(value));
  } else if (is(L"enabled")) {
    SetEnabled(ParseBool(value));
  } else if (is(L"mouse")) {
    mouse_enabled_ = ParseBool(value);
  } else if (is(L"keyboard")) {
    keyboard_enabled_ = ParseBool(value);
  } else if (is(L"menu")) {
    context_menu_ = ParseBool(value);
  } else if (is(L"bkcolor") || is(L"bkcolor1")) {
    // An unparsable color becomes 0, which PaintBackground and PaintBorder treat as no color.
    SetBkColor(ParseColor(value).value_or(0));
  } else if (is(L"bkcolor2")) {
    bkcolor2_ = ParseColor(value).value_or(0);
    Invalidate();
  } else if (is(L"bordercolor")) {
    bordercolor_ = ParseColor(value).value_or(0);
    Invalidate();
  } else if (is(L"bordersize")) {
    bordersize_ = ParseInt(value);
    Invalidate();
  } else if (is(L"borderround")) {
    borderround_ = ParseSize(value);
    Invalidate();
  } else if (is(L"bkimage")) {
    SetBkImage(std::wstring(value));
  }
}

void Control::ApplyAttributeList(std::wstring_view list) {
  // Pairs are applied in list order, so a later duplicate name wins.
  for (const auto& [name, value] : ParseAttributeList(list)) SetAttribute(name, value);
}

// Only stores the two pointers; the base control has no children to pass them on to.
void Control::SetManager(PaintManager* manager, Control* parent) {
  manager_ = manager;
  parent_ = parent;
}

// The base visits only itself; containers override this to reach their descendants.
void Control::ForEach(const std::function<void(Control*)>& visit) { visit(this); }

Control* Control::FindByName(std::wstring_view name) {
  Control* found = nullptr;
  ForEach([&](Control* c) {
    // The guard keeps the first match in visit order, although the walk still goes on over the
    // remaining controls.
    if (found == nullptr && c->GetName() == name) found = c;
  });
  return found;
}

Control* Control::FindAt(Point point) {
  // A hidden control, a point outside pos_ and a control that does not take the mouse all give
  // null.
  if (!visible_ || !pos_.Contains(point)) return nullptr;
  return mouse_enabled_ ? this : nullptr;
}

void Control::DoEvent(Event& event) {
  if (event.type == EventType::kTimer) {
    // The timer id carried in event.key goes out as the notification's wparam.
    SendNotify(notify::kTimer, static_cast<NotifyWParam>(event.key));
    return;
  }
  // Unhandled input goes to the parent, as the original controls pass it up.
  if (parent_ != nullptr &&
      (event.type == EventType::kMouseMove || event.type == EventType::kKeyDown ||
       event.type == EventType::kChar)) {
    parent_->DoEvent(event);
  }
}

void Control::Paint(Canvas& canvas) {
  // Only the control's own visible flag is checked here, along with a zero-area position.
  if (!visible_ || pos_.IsEmpty()) return;
  // The order sets the layering: the border is drawn last, over the images and text.
  PaintBackground(canvas);
  PaintStatusImage(canvas);
  PaintText(canvas);
  PaintBorder(canvas);
}

void Control::PaintBackground(Canvas& canvas) {
  // A color of 0 means no fill. A non-zero second color gives a gradient clipped to the rounded
  // rectangle, and Save/Restore keeps that clip from reaching the later status image, text and
  // border.
  if (bkcolor_ != 0) {
    if (bkcolor2_ != 0) {
      canvas.Save();
      canvas.ClipRoundRect(pos_, borderround_);
      canvas.FillGradient(pos_, bkcolor_, bkcolor2_);
      canvas.Restore();
    } else {
      canvas.FillRoundRect(pos_, borderround_, bkcolor_);
    }
  }
  // The background image is drawn over the color fill.
  if (!bkimage_.empty()) DrawImage(canvas, bkimage_);
}

void Control::PaintStatusImage(Canvas&) {}
void Control::PaintText(Canvas&) {}

void Control::PaintBorder(Canvas& canvas) {
  // A border needs both a positive size and a non-zero color.
  if (bordersize_ > 0 && bordercolor_ != 0) {
    canvas.DrawBorder(pos_, bordersize_, bordercolor_, borderround_);
  }
}

bool Control::DrawImage(Canvas& canvas, std::wstring_view image_string) {
  // The image is drawn over the whole pos_; an empty spec returns false without touching the
  // canvas.
  const ImageSpec spec = ParseImageSpec(image_string);
  if (spec.IsEmpty()) return false;
  return canvas.DrawImage(pos_, spec);
}

bool Control::TrackHot(const Event& event, bool& hot) {
  // Any other event returns false and leaves `hot` untouched, so the caller goes on handling it.
  if (event.type != EventType::kMouseEnter && event.type != EventType::kMouseLeave) return false;
  hot = event.type == EventType::kMouseEnter;
  Invalidate();
  return true;
}

void Control::Invalidate() {
  // Without a manager the request is dropped.
  if (manager_ != nullptr) manager_->Invalidate();
}

void Control::NeedUpdate() {
  if (manager_ == nullptr) return;
  manager_->NeedUpdate();
  // A new layout is a new picture (a control shown or hidden with nothing else changing).
  manager_->Invalidate();
}

// Here this does the same as NeedUpdate.
void Control::NeedParentUpdate() { NeedUpdate(); }

void Control::SendNotify(std::wstring_view type, NotifyWParam wparam, NotifyLParam lparam) {
  // Without a manager the notification is dropped.
  if (manager_ != nullptr) manager_->SendNotify(this, type, wparam, lparam);
}

}  // namespace ui
