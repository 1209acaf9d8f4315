/*
 * Gives one on-screen WindowBase an undecorated GTK toplevel holding an overlay: a drawing area
 * painted by PaintManager, with a fixed layer above for native child views. GTK's input signals
 * become messages posted to the window's handle, while move, resize and minimise or maximise
 * events feed WindowBase directly. In the other direction the window library calls OnShowCommand,
 * OnEnable, Raise, Move, SetModal and SetKeepAbove. Every instance registers in the host's
 * WindowStack, which tracks stacking, modal runs, kept-above windows and key targets; the
 * toplevel's data key leads any widget's press back to its NativeWindow. The shape comes from a
 * region the window set itself, or, without a compositor, from the rendered frame's alpha where
 * corners are round.
 */
#include "platform/ui/native_window.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/ui/display_focus.h"
#include "platform/ui/display_loss.h"
#include "platform/ui/edit.h"
#include "platform/ui/native_keys.h"
#include "platform/ui/paint_manager.h"
#include "platform/ui/window_base.h"
#include "platform/win/message_queue.h"
#include "platform/win/window_manager.h"

namespace ui {
namespace {

// The toplevel's data key that leads back to its NativeWindow.
constexpr char kSelfKey[] = "parvolo-native-window";

std::string Utf8(const std::wstring& text) {
  std::string out;
  for (const wchar_t wc : text) {
    const auto c = static_cast<gunichar>(wc);
    char buffer[8];
    // Code points that are not valid Unicode become U+FFFD; eight bytes hold the longest sequence
    // written.
    const int n = g_unichar_to_utf8(g_unichar_validate(c) ? c : 0xFFFD, buffer);
    out.append(buffer, static_cast<size_t>(n));
  }
  return out;
}

Point ClientPoint(double x, double y) {
  // Floor rather than truncation keeps points just left of or above the origin negative: -0.5
  // gives -1, not 0.
  return {static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y))};
}

// Only buttons 1 and 3 and Shift and Control are reported; middle button and Alt set no flag.
WPARAM MouseKeys(guint state) {
  WPARAM keys = 0;
  if (state & GDK_BUTTON1_MASK) keys |= MK_LBUTTON;
  if (state & GDK_BUTTON3_MASK) keys |= MK_RBUTTON;
  if (state & GDK_SHIFT_MASK) keys |= MK_SHIFT;
  if (state & GDK_CONTROL_MASK) keys |= MK_CONTROL;
  return keys;
}

}  // namespace

// GTK's signal handlers, each handing the event to the window as its message.
struct NativeWindow::Signals {
  static gboolean Draw(GtkWidget*, cairo_t* cr, gpointer data) {
    if (DisplayLost()) return TRUE;  // the frame would go nowhere
    auto* self = static_cast<NativeWindow*>(data);
    // Painting is followed by UpdateShape so a size change reshapes a window with round corners;
    // TRUE stops further drawing over the frame.
    self->paint_.Paint(cr);
    self->UpdateShape();
    return TRUE;
  }

  static gboolean Button(GtkWidget*, GdkEventButton* event, gpointer data) {
    auto* self = static_cast<NativeWindow*>(data);
    // Disabled or handle-less windows swallow the press: TRUE stops GTK's other handlers.
    if (!self->TakesInput()) return TRUE;
    const Point point = ClientPoint(event->x, event->y);
    const LPARAM where = MakePointParam(point.x, point.y);
    const WPARAM keys = MouseKeys(event->state);
    // Focus on the drawing area lets key events reach Key and the input method.
    if (event->type == GDK_BUTTON_PRESS) gtk_widget_grab_focus(self->area_);
    if (event->button == GDK_BUTTON_PRIMARY) {
      // GTK sends this after the second single press, which has already posted its own
      // WM_LBUTTONDOWN.
      if (event->type == GDK_2BUTTON_PRESS) {
        self->Post(WM_LBUTTONDBLCLK, keys | MK_LBUTTON, where);
        return TRUE;
      }
      if (event->type == GDK_BUTTON_PRESS) {
        // A resize edge wins over the caption; a started drag ends the press with nothing posted.
        const int edge = self->ResizeEdge(point);
        if (edge >= 0) {
          gtk_window_begin_resize_drag(GTK_WINDOW(self->toplevel_), static_cast<GdkWindowEdge>(edge),
                                       static_cast<gint>(event->button), static_cast<gint>(event->x_root),
                                       static_cast<gint>(event->y_root), event->time);
          return TRUE;
        }
        const Rect rect = self->window_.GetWindowRect();
        // The client point is offset by the window rect's origin for the hit test: point (10, 5)
        // in a window at (200, 100) asks about (210, 105).
        const LRESULT hit = win::SendMessageW(self->Handle(), WM_NCHITTEST, 0,
                                              MakePointParam(rect.left + point.x, rect.top + point.y));
        if (hit == HTCAPTION) {
          gtk_window_begin_move_drag(GTK_WINDOW(self->toplevel_), static_cast<gint>(event->button),
                                     static_cast<gint>(event->x_root), static_cast<gint>(event->y_root),
                                     event->time);
          return TRUE;
        }
        self->Post(WM_LBUTTONDOWN, keys | MK_LBUTTON, where);
      } else if (event->type == GDK_BUTTON_RELEASE) {
        // GDK's state holds the buttons as they were before the event, so the released button is
        // cleared by hand.
        self->Post(WM_LBUTTONUP, keys & ~MK_LBUTTON, where);
      }
    } else if (event->button == GDK_BUTTON_SECONDARY) {
      if (event->type == GDK_BUTTON_PRESS) self->Post(WM_RBUTTONDOWN, keys | MK_RBUTTON, where);
      if (event->type == GDK_BUTTON_RELEASE) self->Post(WM_RBUTTONUP, keys & ~MK_RBUTTON, where);
    }
    return TRUE;
  }

  static gboolean Motion(GtkWidget*, GdkEventMotion* event, gpointer data) {
    auto* self = static_cast<NativeWindow*>(data);
    const Point point = ClientPoint(event->x, event->y);
    self->pointer_inside_ = true;
    // The cursor follows the pointer even while disabled; UpdateCursor then shows the default.
    self->UpdateCursor(point);
    if (!self->TakesInput()) return TRUE;
    self->Post(WM_MOUSEMOVE, MouseKeys(event->state), MakePointParam(point.x, point.y));
    return TRUE;
  }

  static gboolean Leave(GtkWidget*, GdkEventCrossing* event, gpointer data) {
    auto* self = static_cast<NativeWindow*>(data);
    // Grab crossings and moves into child windows are not leaving; FALSE lets other handlers see
    // the event.
    if (event->mode != GDK_CROSSING_NORMAL || event->detail == GDK_NOTIFY_INFERIOR) return FALSE;
    self->pointer_inside_ = false;
    self->Post(WM_MOUSELEAVE, 0, 0);
    return FALSE;
  }

  static gboolean Scroll(GtkWidget*, GdkEventScroll* event, gpointer data) {
    auto* self = static_cast<NativeWindow*>(data);
    if (!self->TakesInput()) return TRUE;
    int delta = 0;
    if (event->direction == GDK_SCROLL_UP) delta = WHEEL_DELTA;
    if (event->direction == GDK_SCROLL_DOWN) delta = -WHEEL_DELTA;
    // Positive delta_y scrolls down, hence the sign; delta_y 0.5 gives minus half a WHEEL_DELTA.
    // Steps too small give 0 and, like horizontal scrolls, are dropped.
    if (event->direction == GDK_SCROLL_SMOOTH) delta = static_cast<int>(-event->delta_y * WHEEL_DELTA);
    if (delta == 0) return TRUE;
    // The high word holds the delta as a 16-bit two's-complement pattern, the low word the key
    // flags. The position is in screen coordinates, unlike the button messages.
    const WPARAM wparam = (static_cast<WPARAM>(static_cast<unsigned short>(delta)) << 16) |
                          MouseKeys(event->state);
    self->Post(WM_MOUSEWHEEL, wparam,
               MakePointParam(static_cast<int>(event->x_root), static_cast<int>(event->y_root)));
    return TRUE;
  }

  static gboolean Key(GtkWidget*, GdkEventKey* event, gpointer data) {
    auto* self = static_cast<NativeWindow*>(data);
    if (!self->TakesInput()) return TRUE;
    // The input method sees the key first; when it takes the key (composition, or text sent
    // through commit) no key message follows.
    if (gtk_im_context_filter_keypress(self->im_, event)) return TRUE;
    const bool press = event->type == GDK_KEY_PRESS;
    const int key = VirtualKeyFromKeyval(event->keyval);
    // FALSE leaves keys without a virtual key to GTK.
    if (key == 0) return FALSE;
    const win::HWND target = self->KeyTarget();
    auto post = [target](unsigned message, WPARAM wparam, LPARAM lparam) {
      win::PostMessageW(target, message, wparam, lparam);
      return TRUE;
    };
    if (press && (event->state & GDK_CONTROL_MASK) != 0) {
      // 0x2D is what VirtualKeyFromKeyval gives Insert: Ctrl+Insert copies, Shift+Insert below
      // pastes. Ctrl+A selects all through EM_SETSEL 0, -1.
      if (key == 'C' || key == 0x2D) return post(WM_COPY, 0, 0);
      if (key == 'X') return post(WM_CUT, 0, 0);
      if (key == 'V') return post(WM_PASTE, 0, 0);
      if (key == 'A') return post(EM_SETSEL, 0, static_cast<LPARAM>(-1));
    }
    if (press && (event->state & GDK_SHIFT_MASK) != 0 && key == 0x2D) return post(WM_PASTE, 0, 0);
    // With Alt held only presses are posted, as WM_SYSKEYDOWN; releases are swallowed.
    if ((event->state & GDK_MOD1_MASK) != 0) {
      if (press) post(WM_SYSKEYDOWN, static_cast<WPARAM>(key), 0);
      return TRUE;
    }
    // An lparam of 1 gives a repeat count of one.
    return post(press ? WM_KEYDOWN : WM_KEYUP, static_cast<WPARAM>(key), 1);
  }

  static void Commit(GtkIMContext*, const gchar* text, gpointer data) {
    auto* self = static_cast<NativeWindow*>(data);
    // One WM_CHAR per code point; a null text posts nothing.
    for (const gchar* p = text; p != nullptr && *p != '\0'; p = g_utf8_next_char(p)) {
      const gunichar c = g_utf8_get_char(p);
      // Control characters arrive as keys.
      if (c >= 0x20 && c != 0x7F) self->Post(WM_CHAR, static_cast<WPARAM>(c), 1);
    }
  }

  // A press anywhere in a window, its page views too, makes it the foreground window as a
  // click activates a window: the program's popup that had the foreground hears that it lost
  // it. Seen for every widget's press, before the widget's own handlers (a page view keeps
  // its presses to itself).
  static gboolean AnyPress(GSignalInvocationHint*, guint count, const GValue* values, gpointer) {
    // values[0] is the emitting widget and values[1] its event; a shorter argument list is let
    // through untouched.
    if (count < 2) return TRUE;
    auto* widget = static_cast<GtkWidget*>(g_value_get_object(&values[0]));
    auto* event = static_cast<GdkEventButton*>(g_value_get_boxed(&values[1]));
    if (widget == nullptr || event == nullptr || event->type != GDK_BUTTON_PRESS) return TRUE;
    // The destructor clears this key first, so presses in a window being destroyed find no
    // NativeWindow.
    auto* self = static_cast<NativeWindow*>(g_object_get_data(G_OBJECT(gtk_widget_get_toplevel(widget)), kSelfKey));
    // Each emission on the way up from the widget under the pointer is seen: the first does it.
    if (self != nullptr && self->TakesInput() && win::GetForegroundWindow() != self->Handle()) {
      win::SetForegroundWindow(self->Handle());
    }
    return TRUE;  // stays installed
  }

  static gboolean FocusIn(GtkWidget*, GdkEventFocus*, gpointer data) {
    auto* self = static_cast<NativeWindow*>(data);
    gtk_im_context_focus_in(self->im_);
    return FALSE;
  }

  static gboolean FocusOut(GtkWidget*, GdkEventFocus*, gpointer data) {
    auto* self = static_cast<NativeWindow*>(data);
    gtk_im_context_focus_out(self->im_);
    return FALSE;
  }

  // The toplevel lost the display's focus. Once the event at hand is handled, the display
  // says where it went: to another program or the desktop, the foreground window loses the
  // foreground as on a click elsewhere (an open menu closes); to a window of ours, nothing.
  // The check runs at the events' own priority: a loop that never goes idle (a page that
  // keeps painting) would hold an idle-time check back for as long as it stays busy.
  static gboolean ToplevelFocusOut(GtkWidget*, GdkEventFocus*, gpointer) {
    WindowStack& stack = HostWindowStack();
    // False means a check is already queued: many focus-outs in one batch schedule a single check.
    if (!stack.BeginFocusCheck()) return FALSE;
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          auto& stack = *static_cast<WindowStack*>(data);
          // Ended first, so a focus-out during the check can queue the next one.
          stack.EndFocusCheck();
          if (DisplayLost()) return G_SOURCE_REMOVE;
          std::vector<GtkWidget*> toplevels;
          for (const StackedWindow* window : stack.Windows()) {
            // Every window of the stack is taken as a NativeWindow to reach its toplevel.
            toplevels.push_back(static_cast<const NativeWindow*>(window)->toplevel_);
          }
          if (CurrentDisplayFocus(toplevels) == DisplayFocus::kElsewhere) win::LoseForeground();
          return G_SOURCE_REMOVE;
        },
        &stack, nullptr);
    return FALSE;
  }

  static gboolean Configure(GtkWidget*, GdkEventConfigure* event, gpointer data) {
    auto* self = static_cast<NativeWindow*>(data);
    int x = event->x;
    int y = event->y;
    // The event's coordinates are replaced by the window's position as gtk_window_get_position
    // reports it; only the size comes from the event.
    gtk_window_get_position(GTK_WINDOW(self->toplevel_), &x, &y);
    self->window_.SetRectFromHost({x, y, x + event->width, y + event->height});
    return FALSE;
  }

  // A window manager's minimise, maximise or restore (or the screen's answer to ours).
  static gboolean WindowState(GtkWidget*, GdkEventWindowState* event, gpointer data) {
    auto* self = static_cast<NativeWindow*>(data);
    const int watched = GDK_WINDOW_STATE_ICONIFIED | GDK_WINDOW_STATE_MAXIMIZED;
    // Other state changes, such as focus or fullscreen, leave the show state alone.
    if ((event->changed_mask & watched) == 0) return FALSE;
    self->window_.SetShowStateFromHost((event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0,
                                       (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0);
    return FALSE;
  }

  static void CompositedChanged(GdkScreen*, gpointer data) {
    static_cast<NativeWindow*>(data)->Post(WM_DWMCOMPOSITIONCHANGED, 0, 0);
  }

  static gboolean Delete(GtkWidget*, GdkEvent*, gpointer data) {
    auto* self = static_cast<NativeWindow*>(data);
    // A disabled window ignores the close button; returning TRUE stops GTK destroying the
    // toplevel.
    if (self->TakesInput()) self->Post(WM_SYSCOMMAND, SC_CLOSE, 0);
    return TRUE;  // the window decides
  }
};

// Order matters: the data key and the stack entry exist before any signal can fire, and realising
// comes last, because the input method needs the realised GdkWindow.
NativeWindow::NativeWindow(WindowBase& window, PaintManager& paint) : window_(window), paint_(paint) {
  HostWindowStack().InstallPressHook(&Signals::AnyPress);
  toplevel_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  // Takes the floating reference, so the toplevel lives until the destructor's unref after
  // gtk_widget_destroy.
  g_object_ref_sink(toplevel_);
  g_object_set_data(G_OBJECT(toplevel_), kSelfKey, this);
  HostWindowStack().Add(this);
  gtk_window_set_decorated(GTK_WINDOW(toplevel_), FALSE);
  gtk_widget_set_app_paintable(toplevel_, TRUE);
  // Per-pixel alpha where the screen has it (round corners, shadows).
  if (GdkVisual* rgba = gdk_screen_get_rgba_visual(gtk_widget_get_screen(toplevel_))) {
    gtk_widget_set_visual(toplevel_, rgba);
  }
  const std::string class_name = Utf8(window.GetClassNameText());
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  gtk_window_set_wmclass(GTK_WINDOW(toplevel_), class_name.c_str(), class_name.c_str());
  G_GNUC_END_IGNORE_DEPRECATIONS
  gtk_window_set_title(GTK_WINDOW(toplevel_), Utf8(window.GetTitle()).c_str());
  // The program icon of the skins, where it is.
  if (const std::filesystem::path icon = paint.ResolveImage(L"program_icon.png");
      !icon.empty() && std::filesystem::is_regular_file(icon)) {
    gtk_window_set_icon_from_file(GTK_WINDOW(toplevel_), icon.c_str(), nullptr);
  }
  if ((window.GetExStyle() & WS_EX_TOOLWINDOW) != 0) {
    gtk_window_set_skip_taskbar_hint(GTK_WINDOW(toplevel_), TRUE);
  }

  GtkWidget* overlay = gtk_overlay_new();
  area_ = gtk_drawing_area_new();
  gtk_widget_set_can_focus(area_, TRUE);
  gtk_widget_add_events(area_, GDK_POINTER_MOTION_MASK | GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK |
                                   GDK_LEAVE_NOTIFY_MASK | GDK_ENTER_NOTIFY_MASK | GDK_SCROLL_MASK |
                                   GDK_KEY_PRESS_MASK | GDK_KEY_RELEASE_MASK | GDK_FOCUS_CHANGE_MASK);
  layer_ = gtk_fixed_new();
  gtk_container_add(GTK_CONTAINER(overlay), area_);
  gtk_overlay_add_overlay(GTK_OVERLAY(overlay), layer_);
  // Pass-through lets presses over empty parts of the layer reach the drawing area below.
  gtk_overlay_set_overlay_pass_through(GTK_OVERLAY(overlay), layer_, TRUE);
  gtk_container_add(GTK_CONTAINER(toplevel_), overlay);

  im_ = gtk_im_multicontext_new();
  g_signal_connect(im_, "commit", G_CALLBACK(Signals::Commit), this);
  g_signal_connect(area_, "draw", G_CALLBACK(Signals::Draw), this);
  g_signal_connect(gtk_widget_get_screen(toplevel_), "composited-changed", G_CALLBACK(Signals::CompositedChanged),
                   this);
  g_signal_connect(area_, "button-press-event", G_CALLBACK(Signals::Button), this);
  g_signal_connect(area_, "button-release-event", G_CALLBACK(Signals::Button), this);
  g_signal_connect(area_, "motion-notify-event", G_CALLBACK(Signals::Motion), this);
  g_signal_connect(area_, "leave-notify-event", G_CALLBACK(Signals::Leave), this);
  g_signal_connect(area_, "scroll-event", G_CALLBACK(Signals::Scroll), this);
  g_signal_connect(area_, "key-press-event", G_CALLBACK(Signals::Key), this);
  g_signal_connect(area_, "key-release-event", G_CALLBACK(Signals::Key), this);
  g_signal_connect(area_, "focus-in-event", G_CALLBACK(Signals::FocusIn), this);
  g_signal_connect(area_, "focus-out-event", G_CALLBACK(Signals::FocusOut), this);
  g_signal_connect(toplevel_, "focus-out-event", G_CALLBACK(Signals::ToplevelFocusOut), this);
  g_signal_connect(toplevel_, "configure-event", G_CALLBACK(Signals::Configure), this);
  g_signal_connect(toplevel_, "delete-event", G_CALLBACK(Signals::Delete), this);
  g_signal_connect(toplevel_, "window-state-event", G_CALLBACK(Signals::WindowState), this);
  gtk_widget_show_all(overlay);

  // Owned windows stay above their owner.
  if (WindowBase* owner = WindowBase::FromHandle(window.GetOwner());
      owner != nullptr && owner->native_ != nullptr) {
    // Only an owner already on screen can be the transient parent.
    gtk_window_set_transient_for(GTK_WINDOW(toplevel_), GTK_WINDOW(owner->native_->toplevel_));
  }
  // Size hints and position are set before realising, so the first map uses them.
  UpdateGeometry();
  Move(window.GetWindowRect());
  gtk_widget_realize(toplevel_);
  gtk_im_context_set_client_window(im_, gtk_widget_get_window(toplevel_));
}

NativeWindow::~NativeWindow() {
  // Clearing the key first keeps AnyPress from reaching this object during teardown.
  g_object_set_data(G_OBJECT(toplevel_), kSelfKey, nullptr);
  HostWindowStack().Remove(this);
  // Handlers carrying this are disconnected before the destroy, which could otherwise emit signals
  // into a half-destroyed object; the screen outlives the window, so its handler is removed too.
  g_signal_handlers_disconnect_by_data(im_, this);
  gtk_im_context_set_client_window(im_, nullptr);
  g_object_unref(im_);
  g_signal_handlers_disconnect_by_data(area_, this);
  g_signal_handlers_disconnect_by_data(toplevel_, this);
  g_signal_handlers_disconnect_by_data(gtk_widget_get_screen(toplevel_), this);
  gtk_widget_destroy(toplevel_);
  g_object_unref(toplevel_);
  // Gone from the screen now, even when no loop runs after.
  gdk_display_flush(gdk_display_get_default());
}

win::HWND NativeWindow::Handle() const { return window_.GetHWND(); }

void NativeWindow::Post(unsigned message, win::WPARAM wparam, win::LPARAM lparam) {
  // A window without a handle drops every posted message.
  if (Handle() != nullptr) win::PostMessageW(Handle(), message, wparam, lparam);
}

bool NativeWindow::TakesInput() const { return Handle() != nullptr && win::IsWindowEnabled(Handle()); }

win::HWND NativeWindow::KeyTarget() const {
  const win::HWND foreground = win::GetForegroundWindow();
  // Without a foreground window, or when it is this one, keys stay here.
  if (foreground == nullptr || foreground == Handle()) return Handle();
  const WindowBase* popup = WindowBase::FromHandle(foreground);
  if (popup == nullptr || popup->native_ == nullptr) return Handle();
  // A foreground popup of ours takes the keys unless the stack keeps them for this window.
  return HostWindowStack().KeyTarget(*this, popup->native_.get()) == this ? Handle() : foreground;
}

bool NativeWindow::IsKeyPopup() const {
  // A key popup is a tool window that is both visible and enabled.
  return (window_.GetExStyle() & WS_EX_TOOLWINDOW) != 0 && win::IsWindowVisible(Handle()) &&
         win::IsWindowEnabled(Handle());
}

bool NativeWindow::OnScreen() const {
  return gtk_widget_get_visible(toplevel_) && gtk_widget_get_realized(toplevel_);
}

void NativeWindow::RaiseOnScreen() { gdk_window_raise(gtk_widget_get_window(toplevel_)); }

void NativeWindow::Invalidate() { gtk_widget_queue_draw(area_); }

void NativeWindow::Move(const Rect& rect) {
  gtk_window_move(GTK_WINDOW(toplevel_), rect.left, rect.top);
  // An empty or inverted size moves the window without resizing it.
  if (rect.Width() > 0 && rect.Height() > 0) {
    gtk_window_resize(GTK_WINDOW(toplevel_), rect.Width(), rect.Height());
  }
  Invalidate();
}

void NativeWindow::SetTitle(const std::wstring& title) {
  gtk_window_set_title(GTK_WINDOW(toplevel_), Utf8(title).c_str());
}

void NativeWindow::UpdateGeometry() {
  const Size min = paint_.GetMinInfo();
  GdkGeometry hints{};
  // Clamped to 1, so a zero minimum from the skin still gives a valid hint.
  hints.min_width = std::max(min.cx, 1);
  hints.min_height = std::max(min.cy, 1);
  gtk_window_set_geometry_hints(GTK_WINDOW(toplevel_), nullptr, &hints, GDK_HINT_MIN_SIZE);
  // The area asks for only 1 by 1, so its request never keeps the window above the skin's minimum.
  gtk_widget_set_size_request(area_, 1, 1);
}

void NativeWindow::PrepareFirstFrame() {
  // Runs once per window; later shows reuse what the first frame loaded.
  if (first_frame_ready_) return;
  first_frame_ready_ = true;
  // Layout, fonts and pictures of the first frame are made before the window maps: a window
  // mapped first stays an empty rectangle until its first paint has loaded them.
  cairo_surface_t* frame = paint_.RenderSurface();
  // The rendered frame also sets the round-corner shape before mapping; the surface is destroyed
  // here since UpdateShape does not take it.
  UpdateShape(frame);
  cairo_surface_destroy(frame);
}

bool NativeWindow::OwnedBy(const StackedWindow* other) const {
  // Walks the whole owner chain: when A owns B and B owns C, C is owned by A.
  for (WindowBase* owner = WindowBase::FromHandle(window_.GetOwner()); owner != nullptr;
       owner = WindowBase::FromHandle(owner->GetOwner())) {
    if (owner->native_.get() == other) return true;
  }
  return false;
}

void NativeWindow::OnShowCommand(int command) {
  if (DisplayLost()) return;
  // Hiding skips both frame preparation and the stack's Shown.
  if (command != win::SW_HIDE) PrepareFirstFrame();
  ShowOnScreen(command);
  if (command == win::SW_HIDE) return;
  HostWindowStack().Shown(this);
}

void NativeWindow::ShowOnScreen(int command) {
  GtkWindow* window = GTK_WINDOW(toplevel_);
  switch (command) {
    case win::SW_HIDE:
      gtk_widget_hide(toplevel_);
      return;
    case win::SW_MINIMIZE:
    case win::SW_SHOWMINIMIZED:
    case win::SW_SHOWMINNOACTIVE:
      gtk_window_iconify(window);
      gtk_widget_show(toplevel_);
      return;
    case win::SW_SHOWMAXIMIZED:
      gtk_window_maximize(window);
      gtk_widget_show(toplevel_);
      return;
    case win::SW_RESTORE:
      // Restore leaves both minimised and maximised states.
      gtk_window_deiconify(window);
      gtk_window_unmaximize(window);
      gtk_widget_show(toplevel_);
      return;
    case win::SW_SHOWNOACTIVATE:
    case win::SW_SHOWNA:
      // Focus on map is off only for this show, then back on for later ones.
      gtk_window_set_focus_on_map(window, FALSE);
      gtk_widget_show(toplevel_);
      gtk_window_set_focus_on_map(window, TRUE);
      return;
    default:
      gtk_widget_show(toplevel_);
      return;
  }
}

void NativeWindow::OnEnable(bool enabled) {
  // Disabling while the pointer is inside drops the area's own cursor; clearing cursor_name_ makes
  // the next motion set one again, even with the same name.
  if (!enabled && pointer_inside_) gdk_window_set_cursor(gtk_widget_get_window(area_), nullptr);
  cursor_name_ = nullptr;
}

void NativeWindow::Raise() {
  if (DisplayLost() || !gtk_widget_get_visible(toplevel_)) return;
  // Hidden windows are not presented.
  gtk_window_present_with_time(GTK_WINDOW(toplevel_), GDK_CURRENT_TIME);
  gtk_widget_grab_focus(area_);
  // Also without a window manager, which would keep owned windows above their owner.
  HostWindowStack().BroughtForward(this);
}

void NativeWindow::SetModal(bool modal) {
  // The stack is updated even with the display lost; it returns the modal window this one
  // interrupts, if any.
  const auto* interrupted = static_cast<const NativeWindow*>(HostWindowStack().SetModal(this, modal));
  if (DisplayLost()) return;  // nothing more goes to a display that is gone
  GtkWindow* window = GTK_WINDOW(toplevel_);
  gtk_window_set_modal(window, modal ? TRUE : FALSE);
  gtk_window_set_type_hint(window, modal ? GDK_WINDOW_TYPE_HINT_DIALOG : GDK_WINDOW_TYPE_HINT_NORMAL);
  // The newest modal window stays above the one it interrupts (a window manager keeps a
  // window above the one it is transient for); back above its owner when the run ends.
  GtkWidget* above = interrupted != nullptr ? interrupted->toplevel_ : nullptr;
  // Without an interrupted modal window the owner, if on screen, becomes the transient parent
  // again; without either, none.
  if (above == nullptr) {
    const WindowBase* owner = WindowBase::FromHandle(window_.GetOwner());
    above = owner != nullptr && owner->native_ != nullptr ? owner->native_->toplevel_ : nullptr;
  }
  gtk_window_set_transient_for(window, above != nullptr ? GTK_WINDOW(above) : nullptr);
}

void NativeWindow::SetKeepAbove(bool above) {
  // The stack learns of the change first, then the window manager hint follows.
  HostWindowStack().SetKeptAbove(this, above);
  gtk_window_set_keep_above(GTK_WINDOW(toplevel_), above ? TRUE : FALSE);
  // Without a window manager nothing restacks it: raised here.
  if (above && gtk_widget_get_realized(toplevel_)) gdk_window_raise(gtk_widget_get_window(toplevel_));
}

int NativeWindow::ResizeEdge(Point point) const {
  const Rect& box = paint_.GetSizeBox();
  // A size box of zero or less on every side means the skin allows no resize.
  if (box.left <= 0 && box.top <= 0 && box.right <= 0 && box.bottom <= 0) return -1;
  // Maximised windows have no resize edges.
  if (gtk_window_is_maximized(GTK_WINDOW(toplevel_))) return -1;
  const Size size = window_.GetClientSize();
  const bool left = point.x < box.left;
  const bool right = point.x >= size.cx - box.right;
  const bool top = point.y < box.top;
  const bool bottom = point.y >= size.cy - box.bottom;
  // Corners are tested before sides. With a box of 4 on each side and a 300 by 200 client, (298,
  // 2) is right (298 >= 296) and top (2 < 4): north-east.
  if (top && left) return GDK_WINDOW_EDGE_NORTH_WEST;
  if (top && right) return GDK_WINDOW_EDGE_NORTH_EAST;
  if (bottom && left) return GDK_WINDOW_EDGE_SOUTH_WEST;
  if (bottom && right) return GDK_WINDOW_EDGE_SOUTH_EAST;
  if (top) return GDK_WINDOW_EDGE_NORTH;
  if (bottom) return GDK_WINDOW_EDGE_SOUTH;
  if (left) return GDK_WINDOW_EDGE_WEST;
  if (right) return GDK_WINDOW_EDGE_EAST;
  return -1;
}

void NativeWindow::UpdateCursor(Point point) {
  const char* name = "default";
  if (TakesInput()) {
    switch (ResizeEdge(point)) {
      case GDK_WINDOW_EDGE_NORTH_WEST: name = "nw-resize"; break;
      case GDK_WINDOW_EDGE_NORTH_EAST: name = "ne-resize"; break;
      case GDK_WINDOW_EDGE_SOUTH_WEST: name = "sw-resize"; break;
      case GDK_WINDOW_EDGE_SOUTH_EAST: name = "se-resize"; break;
      case GDK_WINDOW_EDGE_NORTH:
      case GDK_WINDOW_EDGE_SOUTH: name = "ns-resize"; break;
      case GDK_WINDOW_EDGE_WEST:
      case GDK_WINDOW_EDGE_EAST: name = "ew-resize"; break;
      default: {
        const Control* control = paint_.FindControl(point);
        // Enabled edit controls get the text cursor, enabled buttons the pointer; anything else
        // keeps the default.
        if (dynamic_cast<const Edit*>(control) != nullptr && control->IsEnabled()) name = "text";
        else if (control != nullptr && control->GetClass() == L"Button" && control->IsEnabled()) name = "pointer";
        break;
      }
    }
  }
  // Nothing is set when the chosen name equals the last one set.
  if (name == cursor_name_) return;
  cursor_name_ = name;
  GdkWindow* gdk_window = gtk_widget_get_window(area_);
  GdkCursor* cursor = gdk_cursor_new_from_name(gdk_window_get_display(gdk_window), name);
  gdk_window_set_cursor(gdk_window, cursor);
  // An unknown name gives no cursor, and a null cursor takes the parent's.
  if (cursor != nullptr) g_object_unref(cursor);
}

void NativeWindow::ApplyRegion() {
  const Rect& rect = window_.GetRegionRect();
  // An empty region drops both shapes and forgets the shaped size, so UpdateShape can reapply the
  // round-corner cut-out.
  if (rect.IsEmpty()) {
    gtk_widget_shape_combine_region(toplevel_, nullptr);
    gtk_widget_input_shape_combine_region(toplevel_, nullptr);
    shaped_size_ = {};
    UpdateShape();
    return;
  }
  const Size size = window_.GetClientSize();
  cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, std::max(size.cx, 1), std::max(size.cy, 1));
  cairo_t* cr = cairo_create(mask);
  const Size corner = window_.GetRegionCorner();
  // Radii are half the corner size, capped at half the rect: corner 10 by 10 on a 100 by 50 rect
  // gives 5 by 5.
  const double rx = std::min(corner.cx / 2.0, rect.Width() / 2.0);
  const double ry = std::min(corner.cy / 2.0, rect.Height() / 2.0);
  if (rx > 0 && ry > 0) {
    // Four quarter ellipses joined by the edges.
    const double l = rect.left, t = rect.top, r = rect.right, b = rect.bottom;
    auto corner_arc = [&](double cx, double cy, double from, double to) {
      cairo_save(cr);
      cairo_translate(cr, cx, cy);
      cairo_scale(cr, rx, ry);
      cairo_arc(cr, 0, 0, 1, from, to);
      cairo_restore(cr);
    };
    cairo_new_path(cr);
    // Corners go clockwise from top-right; cairo_arc joins each arc to the last with a straight
    // edge.
    corner_arc(r - rx, t + ry, -M_PI / 2, 0);
    corner_arc(r - rx, b - ry, 0, M_PI / 2);
    corner_arc(l + rx, b - ry, M_PI / 2, M_PI);
    corner_arc(l + rx, t + ry, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
  } else {
    cairo_rectangle(cr, rect.left, rect.top, rect.Width(), rect.Height());
  }
  // Without antialiasing every mask pixel is fully in or out, so the region built from its alpha
  // has sharp edges.
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_fill(cr);
  cairo_destroy(cr);
  cairo_region_t* region = gdk_cairo_region_create_from_surface(mask);
  gtk_widget_shape_combine_region(toplevel_, region);
  gtk_widget_input_shape_combine_region(toplevel_, region);
  cairo_region_destroy(region);
  cairo_surface_destroy(mask);
  // Records the size so UpdateShape knows a shape is set.
  shaped_size_ = size;
}

void NativeWindow::UpdateShape(cairo_surface_t* frame) {
  // A region the window gave itself is its shape.
  if (!window_.GetRegionRect().IsEmpty()) return;
  // Without a compositor the alpha of round corners is not shown: the corners are cut out.
  const Size corner = paint_.GetRoundCorner();
  // A skin without round corners keeps the rectangular window.
  if (corner.cx <= 0 || corner.cy <= 0) return;
  if (gdk_screen_is_composited(gtk_widget_get_screen(toplevel_))) {
    // A compositor shows the alpha itself, so any earlier cut-out is removed and the size
    // forgotten.
    if (shaped_size_.cx != 0) gtk_widget_shape_combine_region(toplevel_, nullptr);
    shaped_size_ = {};
    return;
  }
  const Size size = window_.GetClientSize();
  // The shape is redone only when the client size changed since the last one.
  if (size.cx == shaped_size_.cx && size.cy == shaped_size_.cy) return;
  cairo_surface_t* surface = frame != nullptr ? frame : paint_.RenderSurface();
  cairo_region_t* region = gdk_cairo_region_create_from_surface(surface);
  gtk_widget_shape_combine_region(toplevel_, region);
  cairo_region_destroy(region);
  // Only a surface rendered here is destroyed; the caller's frame stays with the caller.
  if (surface != frame) cairo_surface_destroy(surface);
  shaped_size_ = size;
}

}  // namespace ui
