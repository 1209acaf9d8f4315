/*
 * Implements PaintManager: it resolves skin files against the process-wide resource path, stores
 * the skin's window attributes, fonts and per-class default attributes, and owns the control tree.
 * Input handlers record mouse_pos_, lay the tree out lazily through needs_layout_, hit-test,
 * update hover, pressed and focus, and then deliver one Event to one control. Notifications go to
 * the registered notifiers at once, or wait in a queue until FlushAsyncNotifications runs. Control
 * timers ride on host window timers numbered from next_timer_id_, and OnTimer maps each firing
 * back to its control. Painting clears to transparent, clips to the root (rounded when round
 * corners are set) and draws the tree and focus ring.
 */
#include "platform/ui/paint_manager.h"

#include <algorithm>
#include <cwctype>
#include <mutex>
#include <system_error>

#include "platform/ui/button.h"
#include "platform/ui/edit.h"
#include "platform/win/paths.h"

namespace ui {

namespace {

// A function-local static exists on first use whatever the order of static initialisation; it
// guards the one resource path shared by every PaintManager.
std::mutex& ResourceMutex() {
  static std::mutex mutex;
  return mutex;
}

// The shared resource path; read and written only while ResourceMutex is held.
std::wstring& ResourcePathValue() {
  static std::wstring path;
  return path;
}

// A drive-letter form when the second character is a colon, or a UNC form starting with two
// backslashes: "C:\skins" and "\\srv\share" count, "skins\main" does not.
bool IsWindowsAbsolute(std::wstring_view path) {
  return (path.size() >= 2 && path[1] == L':') || path.starts_with(L"\\\\");
}

// The folder of a resource path as a host path.
std::filesystem::path HostFolder(const std::wstring& path) {
  if (path.empty()) return {};
  // A failed conversion becomes an empty path, which ResolveFile treats as having no resource
  // path.
  if (IsWindowsAbsolute(path)) return win::ToHostPath(path).value_or(std::filesystem::path{});
  // Any other path only has its backslashes turned into slashes, so "skins\dark" becomes
  // "skins/dark".
  std::wstring host = path;
  std::replace(host.begin(), host.end(), L'\\', L'/');
  return std::filesystem::path(ToUtf8(host));
}

// `base`/`relative` with each missing component matched without regard to letter case.
std::filesystem::path FindLoosely(const std::filesystem::path& base, std::wstring_view relative) {
  std::filesystem::path current = base;
  size_t at = 0;
  // The `<=` lets the last component after the final separator run; `at` then passes the end. For
  // "img/Bt.png" (10 chars): part "img" with at=4, then stop=10, part "Bt.png", at=11, and the
  // loop ends.
  while (at <= relative.size()) {
    size_t stop = relative.find_first_of(L"\\/", at);
    if (stop == std::wstring_view::npos) stop = relative.size();
    const std::wstring_view part = relative.substr(at, stop - at);
    at = stop + 1;
    // Doubled or trailing separators give empty parts, which are skipped like "."; an empty
    // `relative` returns `base` unchanged.
    if (part.empty() || part == L".") continue;
    if (part == L"..") return {};  // skin names stay inside their folder
    std::filesystem::path next = current / ToUtf8(part);
    std::error_code ec;
    // The exact name is tried first; the folder is scanned only when that name is missing.
    if (!std::filesystem::exists(next, ec)) {
      bool found = false;
      // With the error_code overload, a folder that cannot be listed yields no entries, so the
      // component counts as not found.
      for (const auto& entry : std::filesystem::directory_iterator(current, ec)) {
        // The first entry equal ignoring case wins; if several case variants exist, directory
        // order decides.
        if (EqualsNoCase(FromUtf8(entry.path().filename().string()), part)) {
          next = entry.path();
          found = true;
          break;
        }
      }
      // One missing component makes the whole result empty.
      if (!found) return {};
    }
    current = next;
  }
  return current;
}

// The ring around the control that has the keyboard focus.
constexpr Color kFocusRingColor = 0xCC3B82F6;

}  // namespace

PaintManager::PaintManager() = default;

// Every host call in this class checks host_, so clearing it before the tree goes means timer or
// invalidate calls reached during teardown skip the host.
PaintManager::~PaintManager() {
  // The host may be half destroyed by now; its window timers end with its window.
  host_ = nullptr;
  root_.reset();
}

void PaintManager::SetResourcePath(std::wstring path) {
  std::lock_guard lock(ResourceMutex());
  ResourcePathValue() = std::move(path);
}

std::wstring PaintManager::GetResourcePath() {
  std::lock_guard lock(ResourceMutex());
  return ResourcePathValue();
}

// Tried in this order: empty gives empty, a Windows absolute path is converted, a leading "/" is
// used as it stands, and anything else is relative. With skin folder "Dark" and file "btn.png",
// root/Dark/btn.png is tried before root/btn.png.
std::filesystem::path PaintManager::ResolveFile(std::wstring_view file) const {
  if (file.empty()) return {};
  if (IsWindowsAbsolute(file)) {
    return win::ToHostPath(std::wstring(file)).value_or(std::filesystem::path{});
  }
  if (file.starts_with(L"/")) return std::filesystem::path(ToUtf8(file));
  // The shared path is read under the lock on each call, so a path switched at run time applies to
  // the next lookup.
  const std::filesystem::path root = HostFolder(GetResourcePath());
  if (root.empty()) return {};
  if (!skin_folder_.empty()) {
    std::filesystem::path folder = FindLoosely(root, skin_folder_);
    if (!folder.empty()) {
      std::filesystem::path found = FindLoosely(folder, file);
      if (!found.empty()) return found;
    }
  }
  return FindLoosely(root, file);
}

std::filesystem::path PaintManager::ResolveImage(std::wstring_view file) const {
  return ResolveFile(file);
}

// Names match ignoring case; unknown names are ignored.
void PaintManager::SetWindowAttribute(std::wstring_view name, std::wstring_view value) {
  auto is = [&](std::wstring_view n) { return EqualsNoCase(name, n); };
  if (is(L"size")) {
    init_size_ = ParseSize(value);
  } else if (is(L"caption")) {
    caption_rect_ = ParseRect(value);
  } else if (is(L"roundcorner")) {
    round_corner_ = ParseSize(value);
  } else if (is(L"mininfo")) {
    min_info_ = ParseSize(value);
  } else if (is(L"maxinfo")) {
    max_info_ = ParseSize(value);
  } else if (is(L"sizebox")) {
    size_box_ = ParseRect(value);
  } else if (is(L"defaultfontcolor")) {
    // An unparsable color keeps the previous value, while sizes and rects take whatever ParseSize
    // and ParseRect return.
    default_text_color_ = ParseColor(value).value_or(default_text_color_);
  } else if (is(L"disabledfontcolor")) {
    default_disabled_color_ = ParseColor(value).value_or(default_disabled_color_);
  }
}

void PaintManager::AddFont(int id, const FontSpec& font, bool is_default) {
  // A second font with the same id replaces the first.
  fonts_[id] = font;
  if (is_default) default_font_ = font;
  Invalidate();
}

FontSpec PaintManager::GetFont(int id) const {
  auto it = fonts_.find(id);
  // A negative id always gives the default font, even when a font was stored under it, so
  // GetFont(-1) ignores AddFont(-1, ...).
  return it != fonts_.end() && id >= 0 ? it->second : default_font_;
}

// Class names match ignoring case; a later list for the same class replaces the earlier one and
// keeps its place.
void PaintManager::AddDefaultAttributeList(std::wstring_view class_name, std::wstring list) {
  for (auto& [name, value] : default_attributes_) {
    if (EqualsNoCase(name, class_name)) {
      value = std::move(list);
      return;
    }
  }
  default_attributes_.emplace_back(std::wstring(class_name), std::move(list));
}

std::wstring PaintManager::GetDefaultAttributeList(std::wstring_view class_name) const {
  for (const auto& [name, value] : default_attributes_) {
    if (EqualsNoCase(name, class_name)) return value;
  }
  return {};
}

void PaintManager::AttachDialog(std::unique_ptr<Control> root) {
  // Focus, hover and pressed point into the old tree, so they are cleared before it is destroyed;
  // the old tree is gone before the new one gets the manager.
  focus_ = hover_ = pressed_ = nullptr;
  root_.reset();
  root_ = std::move(root);
  if (root_) root_->SetManager(this, nullptr);
  NeedUpdate();
  Invalidate();
}

Control* PaintManager::FindControl(std::wstring_view name) const {
  if (!root_ || name.empty()) return nullptr;
  return root_->FindByName(name);
}

Control* PaintManager::FindControl(Point point) const {
  if (!root_) return nullptr;
  return root_->FindAt(point);
}

std::vector<Option*> PaintManager::GetOptionGroup(std::wstring_view group) const {
  std::vector<Option*> options;
  if (!root_) return options;
  root_->ForEach([&](Control* c) {
    auto* option = dynamic_cast<Option*>(c);
    // Groups are compared with ==, in the order ForEach visits the tree.
    if (option != nullptr && option->GetGroup() == group) options.push_back(option);
  });
  return options;
}

void PaintManager::ReapControl(Control* control) {
  if (focus_ == control) focus_ = nullptr;
  if (hover_ == control) hover_ = nullptr;
  if (pressed_ == control) pressed_ = nullptr;
  KillTimers(control);
  // Queued notifications from the control are dropped, so a later flush never hands out a sender
  // that no longer exists.
  std::erase_if(async_notifications_,
                [control](const Notification& n) { return n.sender == control; });
}

void PaintManager::AddNotifier(INotify* notifier) {
  // Null and repeated notifiers are ignored, so each one is called at most once per notification.
  if (notifier != nullptr && std::find(notifiers_.begin(), notifiers_.end(), notifier) ==
                                 notifiers_.end()) {
    notifiers_.push_back(notifier);
  }
}

void PaintManager::RemoveNotifier(INotify* notifier) { std::erase(notifiers_, notifier); }

void PaintManager::SendNotify(Control* sender, std::wstring_view type, NotifyWParam wparam,
                              NotifyLParam lparam, bool async) {
  Notification notification{std::wstring(type), sender, mouse_pos_, wparam, lparam};
  SendNotify(notification, async);
}

void PaintManager::SendNotify(Notification& notification, bool async) {
  // The point is overwritten here even for queued notifications, so it holds the position at the
  // time of sending, not at the flush.
  notification.point = mouse_pos_;
  if (async) {
    async_notifications_.push_back(notification);
    // Without a host the queue waits until someone calls FlushAsyncNotifications.
    if (host_ != nullptr) host_->ScheduleAsyncNotifications();
    return;
  }
  // A notifier may add or remove notifiers while it runs.
  const std::vector<INotify*> notifiers = notifiers_;
  for (INotify* notifier : notifiers) {
    // A notifier removed earlier in this pass is skipped; one added during the pass is first
    // called on the next send.
    if (std::find(notifiers_.begin(), notifiers_.end(), notifier) != notifiers_.end()) {
      notifier->Notify(notification);
    }
  }
}

void PaintManager::FlushAsyncNotifications() {
  while (!async_notifications_.empty()) {
    // Each entry is popped before delivery, so a notifier that queues more notifications has them
    // delivered by this same call.
    Notification notification = std::move(async_notifications_.front());
    async_notifications_.pop_front();
    SendNotify(notification, false);
  }
}

void PaintManager::SetFocus(Control* control) {
  // Cleared on every call; only MoveFocus turns the ring back on, after its SetFocus.
  focus_ring_ = false;
  if (control == focus_) return;
  Control* old = focus_;
  focus_ = control;
  if (old != nullptr) {
    Event event{EventType::kKillFocus, old, mouse_pos_};
    old->DoEvent(event);
    SendNotify(old, notify::kKillFocus);
  }
  // A kill-focus handler may have moved the focus elsewhere; then `control` gets no set-focus
  // event.
  if (control != nullptr && control == focus_) {
    Event event{EventType::kSetFocus, control, mouse_pos_};
    control->DoEvent(event);
    SendNotify(control, notify::kSetFocus);
  }
}

bool PaintManager::TakesTabFocus(const Control* control) {
  if (control == nullptr || !control->IsKeyboardEnabled() || control->GetPos().IsEmpty()) return false;
  if (dynamic_cast<const Edit*>(control) == nullptr && dynamic_cast<const Button*>(control) == nullptr) return false;
  // Every ancestor up to the root must be visible and enabled as well.
  for (const Control* c = control; c != nullptr; c = c->GetParent()) {
    if (!c->IsVisible() || !c->IsEnabled()) return false;
  }
  return true;
}

// One tree walk. The focused control is never a candidate for itself. With A, B, C in order and B
// focused, before=A and after=C, so forward gives C and backward gives A; with C focused, forward
// wraps to A.
Control* PaintManager::NextTabFocus(bool forward) const {
  if (!root_) return nullptr;
  Control* before = nullptr;  // the last of the order before the focus
  Control* after = nullptr;   // the first of the order after it
  Control* first = nullptr;
  Control* last = nullptr;
  bool passed = false;
  root_->ForEach([&](Control* c) {
    if (c == focus_) {
      passed = true;
      return;
    }
    if (!TakesTabFocus(c)) return;
    if (first == nullptr) first = c;
    last = c;
    if (!passed) before = c;
    if (passed && after == nullptr) after = c;
  });
  // A focus outside the tree (never passed) is treated like no focus: the walk starts from an end.
  if (focus_ == nullptr || !passed) return forward ? first : last;
  if (forward) return after != nullptr ? after : first;
  return before != nullptr ? before : last;
}

bool PaintManager::MoveFocus(bool forward) {
  Control* next = NextTabFocus(forward);
  if (next == nullptr) return false;
  SetFocus(next);
  // True even when a handler moved the focus; the ring then stays off, since SetFocus cleared it.
  if (focus_ != next) return true;  // a focus handler moved it on
  focus_ring_ = true;
  Invalidate();
  return true;
}

bool PaintManager::FocusFirstEdit() {
  if (!root_) return false;
  // Laid out first, because TakesTabFocus rejects controls whose position is still empty.
  UpdateLayout();
  Control* edit = nullptr;
  root_->ForEach([&](Control* c) {
    if (edit == nullptr && dynamic_cast<Edit*>(c) != nullptr && TakesTabFocus(c)) edit = c;
  });
  if (edit == nullptr) return false;
  SetFocus(edit);
  return true;
}

bool PaintManager::IsFocusRingShown() const {
  return focus_ring_ && focus_ != nullptr && dynamic_cast<const Edit*>(focus_) == nullptr && focus_->IsShown();
}

Button* PaintManager::GetDefaultButton() const {
  if (!root_) return nullptr;
  Button* found = nullptr;
  root_->ForEach([&](Control* c) {
    auto* button = dynamic_cast<Button*>(c);
    if (found == nullptr && button != nullptr && button->IsDefault() && button->IsShown() && button->IsEnabled())
      found = button;
  });
  return found;
}

bool PaintManager::PressDefaultButton() {
  // Return stays with an edit that wants it; a focused, shown, enabled button that is not an
  // Option keeps it too. Otherwise the result is Activate's, and false lets OnKeyDown pass Return
  // to the focus.
  if (auto* edit = dynamic_cast<Edit*>(focus_); edit != nullptr && edit->WantsReturn()) return false;
  if (dynamic_cast<Button*>(focus_) != nullptr && dynamic_cast<Option*>(focus_) == nullptr &&
      focus_->IsShown() && focus_->IsEnabled()) {
    return false;  // a focused push button presses itself
  }
  Button* button = GetDefaultButton();
  return button != nullptr && button->Activate();
}

Control* PaintManager::HitTest(Point point) const { return FindControl(point); }

void PaintManager::SetHover(Control* control, Point point) {
  // Works like SetFocus: leave comes before enter, and enter is skipped when a leave handler
  // changed hover_.
  if (control == hover_) return;
  Control* old = hover_;
  hover_ = control;
  if (old != nullptr) {
    Event event{EventType::kMouseLeave, old, point};
    old->DoEvent(event);
  }
  if (control != nullptr && control == hover_) {
    Event event{EventType::kMouseEnter, control, point};
    control->DoEvent(event);
  }
}

bool PaintManager::OnMouseMove(Point point) {
  mouse_pos_ = point;
  UpdateLayout();
  SetHover(HitTest(point), point);
  // While a button is held, moves go to the pressed control even over other controls; hover still
  // follows the pointer.
  Control* target = pressed_ != nullptr ? pressed_ : hover_;
  if (target == nullptr) return false;
  Event event{EventType::kMouseMove, target, point};
  target->DoEvent(event);
  return true;
}

void PaintManager::OnMouseLeaveWindow() { SetHover(nullptr, mouse_pos_); }

bool PaintManager::OnButtonDown(Point point) {
  mouse_pos_ = point;
  UpdateLayout();
  Control* control = HitTest(point);
  SetHover(control, point);
  if (control == nullptr) return false;
  // Set before SetFocus, so a focus handler that reaps the control (which clears pressed_) is
  // noticed below. A disabled control is pressed without taking the focus.
  pressed_ = control;
  if (control->IsEnabled()) SetFocus(control);
  if (pressed_ != control) return true;  // a focus handler removed it
  Event event{EventType::kButtonDown, control, point};
  control->DoEvent(event);
  return true;
}

bool PaintManager::OnButtonUp(Point point) {
  mouse_pos_ = point;
  // No hit test: the release goes to the control that was pressed, wherever the pointer is now.
  Control* control = pressed_;
  pressed_ = nullptr;
  if (control == nullptr) return false;
  Event event{EventType::kButtonUp, control, point};
  control->DoEvent(event);
  return true;
}

bool PaintManager::OnDoubleClick(Point point) {
  mouse_pos_ = point;
  UpdateLayout();
  Control* control = HitTest(point);
  if (control == nullptr) return false;
  // Pressed so the following button-up reaches the same control; hover and focus stay as they are.
  pressed_ = control;
  Event event{EventType::kDoubleClick, control, point};
  control->DoEvent(event);
  return true;
}

bool PaintManager::OnRightButtonUp(Point point) {
  mouse_pos_ = point;
  UpdateLayout();
  Control* control = HitTest(point);
  if (control == nullptr) return false;
  Event event{EventType::kContextMenu, control, point};
  control->DoEvent(event);
  if (control->IsContextMenuUsed()) {
    // x goes in the low 16 bits and y in the next 16: (10, 20) packs to 0x0014000A.
    const auto packed = static_cast<NotifyLParam>((point.x & 0xFFFF) | ((point.y & 0xFFFF) << 16));
    SendNotify(control, notify::kMenu, 0, packed);
  }
  return true;
}

bool PaintManager::OnKeyDown(int key) {
  // Only key codes arrive, so the Shift state is tracked here and cleared by OnKeyUp or
  // OnKeyboardLost.
  if (key == vk::kShift) shift_down_ = true;
  if (key == vk::kTab) {
    MoveFocus(!shift_down_);
    // Tab is always reported as taken, even when no control can take the focus.
    return true;
  }
  if (key == vk::kReturn && PressDefaultButton()) return true;
  if (focus_ == nullptr) return false;
  Event event{EventType::kKeyDown, focus_, mouse_pos_, key};
  focus_->DoEvent(event);
  return true;
}

bool PaintManager::OnKeyUp(int key) {
  if (key == vk::kShift) shift_down_ = false;
  // Key-ups are never reported as taken.
  return false;
}

bool PaintManager::OnChar(wchar_t ch) {
  if (focus_ == nullptr) return false;
  Event event{EventType::kChar, focus_, mouse_pos_, 0, ch};
  focus_->DoEvent(event);
  return true;
}

bool PaintManager::OnTimer(unsigned window_timer_id) {
  // The first timer with a matching window id gets the event.
  for (const ControlTimer& timer : timers_) {
    if (timer.window_id == window_timer_id) {
      Event event{EventType::kTimer, timer.control, mouse_pos_, static_cast<int>(timer.id)};
      timer.control->DoEvent(event);
      return true;
    }
  }
  return false;
}

bool PaintManager::SetTimer(Control* control, unsigned id, unsigned elapse_ms) {
  if (control == nullptr) return false;
  // A timer the control already has keeps its window id; only the interval changes, and the host
  // timer is set again.
  for (ControlTimer& timer : timers_) {
    if (timer.control == control && timer.id == id) {
      timer.elapse_ms = elapse_ms;
      if (host_ != nullptr) return host_->SetWindowTimer(timer.window_id, elapse_ms);
      return true;
    }
  }
  // Ids count up from 0x1000, so the first two timers get 0x1000 and 0x1001. An id is used up even
  // when the host refuses it, and then nothing is recorded. Without a host the timer is recorded
  // only.
  const unsigned window_id = next_timer_id_++;
  if (host_ != nullptr && !host_->SetWindowTimer(window_id, elapse_ms)) return false;
  timers_.push_back({control, id, window_id, elapse_ms});
  return true;
}

bool PaintManager::KillTimer(Control* control, unsigned id) {
  for (auto it = timers_.begin(); it != timers_.end(); ++it) {
    if (it->control == control && it->id == id) {
      if (host_ != nullptr) host_->KillWindowTimer(it->window_id);
      timers_.erase(it);
      return true;
    }
  }
  return false;
}

void PaintManager::KillTimers(Control* control) {
  for (auto it = timers_.begin(); it != timers_.end();) {
    if (it->control == control) {
      if (host_ != nullptr) host_->KillWindowTimer(it->window_id);
      it = timers_.erase(it);
    } else {
      ++it;
    }
  }
}

bool PaintManager::HasTimer(const Control* control, unsigned id) const {
  return std::any_of(timers_.begin(), timers_.end(), [&](const ControlTimer& t) {
    return t.control == control && t.id == id;
  });
}

void PaintManager::SetClientSize(Size size) {
  if (size == client_size_) return;
  client_size_ = size;
  NeedUpdate();
  Invalidate();
}

void PaintManager::UpdateLayout() {
  if (!needs_layout_ || !root_) return;
  Size size = client_size_;
  // Before the window has a size, the skin's size is used: a 0x0 client with init size 400x300
  // lays the root out at {0, 0, 400, 300}.
  if (size.cx <= 0 || size.cy <= 0) size = init_size_;
  root_->SetPos({0, 0, size.cx, size.cy});
  needs_layout_ = false;
}

void PaintManager::Invalidate() {
  if (host_ != nullptr) host_->InvalidateWindow();
}

void PaintManager::Paint(cairo_t* cr) {
  UpdateLayout();
  cairo_save(cr);
  // The clear operator leaves every pixel transparent, so whatever the round-corner clip excludes
  // stays see-through; save and restore bring back the normal operator.
  cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
  cairo_paint(cr);
  cairo_restore(cr);
  if (!root_) return;
  Canvas canvas(cr, *this);
  canvas.Save();
  const Rect whole = root_->GetPos();
  if (round_corner_.cx > 0 && round_corner_.cy > 0) {
    canvas.ClipRoundRect(whole, round_corner_);
  } else {
    canvas.ClipRect(whole);
  }
  root_->Paint(canvas);
  if (IsFocusRingShown()) PaintFocusRing(canvas);
  canvas.Restore();
}

void PaintManager::PaintFocusRing(Canvas& canvas) const {
  // Around the control, within what its containers show of it.
  Rect ring = focus_->GetPos();
  // The ring grows 2 pixels past each side of the control, e.g. {10,10,50,30} becomes {8,8,52,32}.
  ring = {ring.left - 2, ring.top - 2, ring.right + 2, ring.bottom + 2};
  Rect shown = root_->GetPos();
  // The clip is the root cut down by each ancestor's rectangle, so the ring never shows outside
  // the containers around the control.
  for (const Control* c = focus_->GetParent(); c != nullptr; c = c->GetParent()) shown = shown.Intersect(c->GetPos());
  canvas.Save();
  canvas.ClipRect(shown);
  canvas.DrawBorder(ring, 2, kFocusRingColor, {4, 4});
  canvas.Restore();
}

cairo_surface_t* PaintManager::RenderSurface() {
  UpdateLayout();
  Size size = client_size_;
  if (size.cx <= 0 || size.cy <= 0) size = init_size_;
  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(size.cx, 1), std::max(size.cy, 1));
  cairo_t* cr = cairo_create(surface);
  Paint(cr);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  return surface;
}

bool PaintManager::RenderToPng(const std::filesystem::path& path) {
  cairo_surface_t* surface = RenderSurface();
  // The surface is destroyed whatever the outcome; any write error gives false.
  const bool ok = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  return ok;
}

}  // namespace ui
