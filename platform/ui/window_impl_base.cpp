/*
 * Implements a skin-driven window. OnCreate builds the control tree from the skin file into the
 * paint manager, sizes the window to the skin's initial size and attaches the on-screen
 * counterpart. HandleMessage offers each message first to HandleCustomMessage, then to OnCreate
 * and the Escape and Return keys. It then turns input, timers and queued notifications into
 * paint-manager calls and leaves the rest to WindowBase. The window also listens to its own
 * notifications and closes on a click of the control named closebtn.
 */
#include "platform/ui/window_impl_base.h"

#include "platform/ui/edit.h"
#include "platform/ui/native_window.h"
#include "platform/win/message_queue.h"
#include "platform/win/message_timers.h"
#include "platform/win/window_manager.h"

namespace ui {

WindowImplBase::WindowImplBase() = default;

WindowImplBase::~WindowImplBase() {
  // The on-screen counterpart goes first, then the paint manager stops pointing at this window.
  DetachNativeWindow();
  paint_manager_.SetHost(nullptr);
}

void WindowImplBase::Notify(Notification& notification) {
  if (notification.type == notify::kClick && notification.sender != nullptr &&
      notification.sender->GetName() == L"closebtn") {
    // Closes with IDOK, the default result.
    Close();
  }
}

std::unique_ptr<Control> WindowImplBase::CreateControl(std::wstring_view) { return nullptr; }

bool WindowImplBase::RenderToPng(const std::filesystem::path& path) {
  return paint_manager_.RenderToPng(path);
}

LRESULT WindowImplBase::HandleCustomMessage(UINT, WPARAM, LPARAM, bool& handled) {
  handled = false;
  return 0;
}

bool WindowImplBase::ResponseDefaultKeyEvent(WPARAM key) {
  if (key == static_cast<WPARAM>(VK_ESCAPE)) {
    // Escape closes with IDOK; Return is not handled here and goes on to the paint manager as a
    // key press.
    Close();
    return true;
  }
  return false;
}

LRESULT WindowImplBase::OnCreate(UINT, WPARAM, LPARAM, bool& handled) {
  handled = true;
  // The window has no system frame: the skin draws everything.
  SetStyle((GetStyle() & ~WS_CAPTION) | WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
  paint_manager_.SetHost(this);
  paint_manager_.SetSkinFolder(GetSkinFolder());
  DialogBuilder builder;
  std::unique_ptr<Control> root = builder.Create(GetSkinFile(), this, &paint_manager_);
  if (!root) {
    // A failed build keeps the builder's message, or a fixed one when it gave none, and returning
    // -1 makes WindowBase unbind the handle.
    skin_error_ = builder.GetLastError().empty() ? std::string("no control built") : builder.GetLastError();
    return -1;
  }
  skin_error_.clear();
  paint_manager_.AttachDialog(std::move(root));
  paint_manager_.AddNotifier(this);
  const Size size = paint_manager_.GetInitSize();
  // The skin's initial size is used only when both sides are positive; the paint manager gets the
  // client size either way, before the counterpart is attached.
  if (size.cx > 0 && size.cy > 0) ResizeClient(size.cx, size.cy);
  paint_manager_.SetClientSize(GetClientSize());
  AttachNativeWindow(paint_manager_);
  InitWindow();
  // Runs after InitWindow so any focus set there is kept; kWindowInit goes out last, once all
  // controls are built.
  if (paint_manager_.GetFocus() == nullptr && FocusFirstEditOnOpen()) paint_manager_.FocusFirstEdit();
  paint_manager_.SendNotify(paint_manager_.GetRoot(), notify::kWindowInit, 0, 0, true);
  return 0;
}

LRESULT WindowImplBase::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  bool handled = false;
  LRESULT result = HandleCustomMessage(message, wparam, lparam, handled);
  if (handled) return result;

  if (message == win::WM_CREATE) {
    result = OnCreate(message, wparam, lparam, handled);
    if (handled) return result;
  }
  if (message == WM_KEYDOWN && (wparam == static_cast<WPARAM>(VK_ESCAPE) ||
                                wparam == static_cast<WPARAM>(VK_RETURN))) {
    if (ResponseDefaultKeyEvent(wparam)) return 0;
  }

  const Point point{PointParamX(lparam), PointParamY(lparam)};
  switch (message) {
    case WM_SIZE:
      // lParam holds the new client size packed like a point; the message still goes on to
      // WindowBase.
      paint_manager_.SetClientSize({PointParamX(lparam), PointParamY(lparam)});
      break;
    case WM_MOUSEMOVE:
      paint_manager_.OnMouseMove(point);
      return 0;
    case WM_MOUSELEAVE:
      paint_manager_.OnMouseLeaveWindow();
      return 0;
    case WM_LBUTTONDOWN:
      paint_manager_.OnButtonDown(point);
      return 0;
    case WM_LBUTTONUP:
      paint_manager_.OnButtonUp(point);
      return 0;
    case WM_LBUTTONDBLCLK:
      paint_manager_.OnDoubleClick(point);
      return 0;
    case WM_RBUTTONUP:
      paint_manager_.OnRightButtonUp(point);
      return 0;
    case WM_MOUSEWHEEL: {
      // A multi-line edit under the mouse scrolls; the point comes in screen coordinates.
      const Rect window = GetWindowRect();
      // Layout is brought up to date so the hit test uses current control positions; the wheel
      // delta is the signed high word, 120 per notch.
      paint_manager_.UpdateLayout();
      auto* edit = dynamic_cast<Edit*>(paint_manager_.FindControl(Point{point.x - window.left, point.y - window.top}));
      if (edit != nullptr && edit->OnWheel(static_cast<short>((wparam >> 16) & 0xFFFF))) return 0;
      break;
    }
    case WM_KEYDOWN:
      if (paint_manager_.OnKeyDown(static_cast<int>(wparam))) return 0;
      break;
    case WM_KEYUP:
      paint_manager_.OnKeyUp(static_cast<int>(wparam));
      break;
    case WM_KILLFOCUS:
      paint_manager_.OnKeyboardLost();
      break;
    case WM_CHAR:
      if (paint_manager_.OnChar(static_cast<wchar_t>(wparam))) return 0;
      break;
    case win::WM_TIMER:
      if (paint_manager_.OnTimer(static_cast<unsigned>(wparam))) return 0;
      break;
    case WM_UI_ASYNC_NOTIFY:
      paint_manager_.FlushAsyncNotifications();
      return 0;
    case WM_NCHITTEST: {
      // The caption band (margins from the left and right edges) drags the window.
      const Rect& caption = paint_manager_.GetCaptionRect();
      const Rect window = GetWindowRect();
      const Point client{point.x - window.left, point.y - window.top};
      const Size size = GetClientSize();
      // Example: with a client 500 wide and a caption rect of 0,0,40,30, the window drags for x
      // from 0 to 459 and y from 0 to 29, except over other controls such as buttons, which keep
      // their clicks.
      if (client.x >= caption.left && client.x < size.cx - caption.right &&
          client.y >= caption.top && client.y < caption.bottom) {
        Control* control = paint_manager_.FindControl(client);
        if (control == nullptr || control->GetClass() == L"Control" ||
            control->GetClass() == L"Label" || control->GetClass() == L"Text" ||
            dynamic_cast<Container*>(control) != nullptr) {
          return HTCAPTION;
        }
      }
      return HTCLIENT;
    }
    case win::WM_DESTROY:
      // This window gets no more paint-manager notifications once destruction starts.
      paint_manager_.RemoveNotifier(this);
      break;
    case EM_SETSEL:
      if (auto* edit = dynamic_cast<Edit*>(paint_manager_.GetFocus())) {
        // Any EM_SETSEL selects the whole focused edit; its range parameters are not used.
        edit->SelectAll();
        return 0;
      }
      break;
    case WM_COPY:
    case WM_CUT:
    case WM_PASTE:
      if (auto* edit = dynamic_cast<Edit*>(paint_manager_.GetFocus())) {
        // Without a focused edit these messages go on to WindowBase.
        edit->DoClipboard(message);
        return 0;
      }
      break;
    default:
      break;
  }
  return WindowBase::HandleMessage(message, wparam, lparam);
}

void WindowImplBase::InvalidateWindow() {
  if (NativeWindow* native = GetNativeWindow()) native->Invalidate();
}

bool WindowImplBase::SetWindowTimer(unsigned id, unsigned elapse_ms) {
  // False without a handle or when the timer layer returns 0.
  return hwnd_ != nullptr && win::SetTimer(hwnd_, id, elapse_ms) != 0;
}

void WindowImplBase::KillWindowTimer(unsigned id) {
  if (hwnd_ != nullptr) win::KillTimer(hwnd_, id);
}

void WindowImplBase::ScheduleAsyncNotifications() {
  // Answered in HandleMessage, where WM_UI_ASYNC_NOTIFY flushes the paint manager's queued
  // notifications.
  if (hwnd_ != nullptr) win::PostMessageW(hwnd_, WM_UI_ASYNC_NOTIFY, 0, 0);
}

}  // namespace ui
