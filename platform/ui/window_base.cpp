/*
 * Binds each window handle to its WindowBase object through one process-wide table under a mutex.
 * The table is filled on WM_CREATE from the creation parameter and emptied on WM_NCDESTROY, on a
 * failed WM_CREATE or when the object is destroyed. WindowProc routes every message of a bound
 * window to the virtual HandleMessage and records the WM_CLOSE code that WM_DESTROY hands to an
 * enclosing modal run. ShowModal disables the owner, runs the nested loop and then restores the
 * owner. Geometry changes go through ApplyRect, which sends WM_MOVE and WM_SIZE, and reach the
 * on-screen NativeWindow when one is attached.
 */
#include "platform/ui/window_base.h"

#include <mutex>
#include <unordered_map>

#include "platform/ui/native_host.h"
#include "platform/ui/native_window.h"
#include "platform/win/message_queue.h"
#include "platform/win/window_manager.h"

namespace ui {

namespace {

// Shared by all threads: the handle-to-object map and the work area are read and written only
// under the mutex.
struct WindowTable {
  std::mutex mutex;
  std::unordered_map<win::HWND, WindowBase*> windows;
  Rect work_area{0, 0, 1920, 1040};
};

WindowTable& Table() {
  static WindowTable table;
  return table;
}

// Per thread, so a hook set by a test affects only modal runs started on that thread.
thread_local ModalHook modal_hook;

}  // namespace

Rect GetScreenWorkArea() {
  std::lock_guard lock(Table().mutex);
  return Table().work_area;
}

void SetModalHook(ModalHook hook) { modal_hook = std::move(hook); }

void SetScreenWorkArea(const Rect& area) {
  std::lock_guard lock(Table().mutex);
  Table().work_area = area;
}

WindowBase::WindowBase() = default;

WindowBase::~WindowBase() {
  native_.reset();
  // A window that outlives its object is taken down without calling back into it.
  if (hwnd_ != nullptr) {
    // Erasing the entry before DestroyWindow makes FromHandle return null inside it, so the
    // messages of the teardown go to DefWindowProcW.
    const win::HWND hwnd = hwnd_;
    {
      std::lock_guard lock(Table().mutex);
      Table().windows.erase(hwnd);
    }
    hwnd_ = nullptr;
    win::DestroyWindow(hwnd);
  }
}

WindowBase* WindowBase::FromHandle(win::HWND hwnd) {
  std::lock_guard lock(Table().mutex);
  auto it = Table().windows.find(hwnd);
  return it != Table().windows.end() ? it->second : nullptr;
}

bool WindowBase::RegisterWindowClass() {
  win::WNDCLASSW window_class;
  window_class.style = GetClassStyle();
  window_class.lpfnWndProc = &WindowBase::WindowProc;
  window_class.lpszClassName = GetWindowClassName();
  // A class registered before (by another object of the same kind) is fine as it is.
  win::RegisterClassW(window_class);
  return true;
}

win::HWND WindowBase::Create(win::HWND owner, const std::wstring& title, DWORD style,
                             DWORD ex_style, const Rect& rect) {
  return Create(owner, title, style, ex_style, rect.left, rect.top, rect.Width(), rect.Height());
}

win::HWND WindowBase::Create(win::HWND owner, const std::wstring& title, DWORD style,
                             DWORD ex_style, int x, int y, int cx, int cy) {
  // A second Create on an object that already has a window returns null and leaves that window
  // untouched.
  if (hwnd_ != nullptr || !RegisterWindowClass()) return nullptr;
  owner_ = owner;
  title_ = title;
  style_ = style;
  ex_style_ = ex_style;
  // Stored before CreateWindowExW so WM_CREATE handlers already see the size; negative sizes
  // become 0, so x 10 with cx -5 gives left and right both 10.
  rect_ = {x, y, x + std::max(cx, 0), y + std::max(cy, 0)};
  const win::HWND hwnd = win::CreateWindowExW(ex_style, GetWindowClassName(), title.c_str(),
                                              style, owner, this);
  if (hwnd == nullptr) {
    // WM_CREATE may already have set hwnd_; clearing it lets the object try Create again.
    hwnd_ = nullptr;
    return nullptr;
  }
  if ((style & WS_VISIBLE) != 0) win::ShowWindow(hwnd, win::SW_SHOWNORMAL);
  return hwnd;
}

LRESULT WindowBase::WindowProc(win::HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  WindowBase* self = FromHandle(hwnd);
  // A handle not yet in the table is bound only on WM_CREATE, from the object passed to
  // CreateWindowExW; until then its messages go to DefWindowProcW.
  if (self == nullptr && message == win::WM_CREATE) {
    const auto* create = reinterpret_cast<const win::CREATESTRUCTW*>(lparam);
    self = create != nullptr ? static_cast<WindowBase*>(create->lpCreateParams) : nullptr;
    if (self != nullptr) {
      self->hwnd_ = hwnd;
      std::lock_guard lock(Table().mutex);
      Table().windows[hwnd] = self;
    }
  }
  if (self == nullptr) return win::DefWindowProcW(hwnd, message, wparam, lparam);

  switch (message) {
    case win::WM_CLOSE:
      // The code is kept and the message still reaches HandleMessage; Close(IDOK) stores 1 here.
      self->close_result_ = static_cast<UINT>(wparam);
      break;
    case win::WM_DESTROY:
      // A modal run of this window ends with the code of its WM_CLOSE (0 without one).
      win::EndModalLoop(hwnd, self->close_result_);
      break;
    case win::WM_NCDESTROY: {
      // HandleMessage runs while the handle is still bound. Then the counterpart, the table entry
      // and hwnd_ are cleared before OnFinalMessage, which may delete the object, so only the
      // local result is used after it.
      const LRESULT result = self->HandleMessage(message, wparam, lparam);
      self->native_.reset();
      {
        std::lock_guard lock(Table().mutex);
        Table().windows.erase(hwnd);
      }
      self->hwnd_ = nullptr;
      self->OnFinalMessage(hwnd);
      return result;
    }
    default:
      break;
  }
  const LRESULT result = self->HandleMessage(message, wparam, lparam);
  // A WM_CREATE answered with -1 unbinds the handle, so later messages skip the object.
  if (message == win::WM_CREATE && result == -1) {
    std::lock_guard lock(Table().mutex);
    Table().windows.erase(hwnd);
    self->hwnd_ = nullptr;
  }
  return result;
}

LRESULT WindowBase::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_SYSKEYDOWN:
      // Alt+F4 becomes SC_CLOSE, which in turn becomes WM_CLOSE.
      if (wparam == static_cast<WPARAM>(VK_F4)) return SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
      break;
    case WM_SYSCOMMAND:
      // The low four bits of a system command are masked off as in Win32; commands not listed are
      // swallowed with 0.
      switch (wparam & 0xFFF0) {
        case SC_CLOSE:
          return SendMessage(win::WM_CLOSE, 0, 0);
        case SC_MINIMIZE:
          win::ShowWindow(hwnd_, win::SW_MINIMIZE);
          return 0;
        case SC_MAXIMIZE:
          win::ShowWindow(hwnd_, win::SW_SHOWMAXIMIZED);
          return 0;
        case SC_RESTORE:
          win::ShowWindow(hwnd_, win::SW_RESTORE);
          return 0;
        default:
          return 0;
      }
    case WM_UI_NATIVE_CHANGE:
      ApplyNativeChange(*this, wparam, lparam);
      return 0;
    default:
      break;
  }
  return win::DefWindowProcW(hwnd_, message, wparam, lparam);
}

void WindowBase::OnFinalMessage(win::HWND) {}

void WindowBase::ShowWindow(bool show, bool take_focus) {
  if (hwnd_ == nullptr) return;
  win::ShowWindow(hwnd_, show ? (take_focus ? win::SW_SHOWNORMAL : win::SW_SHOWNOACTIVATE)
                              : win::SW_HIDE);
  if (show && take_focus) win::SetForegroundWindow(hwnd_);
}

UINT WindowBase::ShowModal() {
  if (hwnd_ == nullptr) return 0;
  const win::HWND hwnd = hwnd_;
  // The owner takes no input while the modal window runs.
  const win::HWND owner = owner_;
  // EnableWindow returns false when the owner was enabled before, so the owner is re-enabled only
  // if this run disabled it; a nested run over an owner that is already disabled leaves it alone.
  const bool owner_disabled = owner != nullptr && win::IsWindowEnabled(owner) &&
                              !win::EnableWindow(owner, false);
  if (native_ != nullptr) native_->SetModal(true);
  ShowWindow(true, true);
  if (modal_hook) {
    // Copied first, so the hook may replace itself through SetModalHook while it runs.
    const ModalHook hook = modal_hook;
    hook(*this);
  }
  // The object may be gone when the run ends (a window that deletes itself): only the
  // local handles are used from here on.
  const LRESULT result = win::RunModalLoop(hwnd);
  if (owner_disabled) win::EnableWindow(owner, true);
  // The run has ended before the owner comes forward (a raised owner keeps a modal run above).
  if (WindowBase* self = FromHandle(hwnd); self != nullptr && self->native_ != nullptr) {
    self->native_->SetModal(false);
  }
  // The owner is the active window again on screen.
  if (WindowBase* owner_window = FromHandle(owner);
      owner_window != nullptr && owner_window->native_ != nullptr && win::IsWindowVisible(owner)) {
    owner_window->native_->Raise();
  }
  // A negative loop result becomes 0.
  return result < 0 ? 0 : static_cast<UINT>(result);
}

void WindowBase::Close(UINT result) {
  // Posted, not sent: the window closes when its queue is next served.
  if (hwnd_ != nullptr) win::PostMessageW(hwnd_, win::WM_CLOSE, result, 0);
}

void WindowBase::CenterWindow() {
  const Rect work = GetScreenWorkArea();
  Rect center_over = work;
  if (WindowBase* owner = FromHandle(owner_);
      owner != nullptr && win::IsWindowVisible(owner_) && !owner->rect_.IsEmpty()) {
    center_over = owner->rect_;
  }
  const int w = rect_.Width();
  const int h = rect_.Height();
  // Example: over the default 1920 x 1040 work area a 400 x 300 window lands at 760, 370; over a
  // visible owner 200 wide at x 0 it computes x = -100 and is clamped to 0.
  int x = center_over.left + (center_over.Width() - w) / 2;
  int y = center_over.top + (center_over.Height() - h) / 2;
  x = std::max(work.left, std::min(x, work.right - w));
  y = std::max(work.top, std::min(y, work.bottom - h));
  MoveWindow({x, y, x + w, y + h});
}

void WindowBase::ResizeClient(int cx, int cy) {
  // Keeps the top-left corner; the window has no frame, so the client size is the window size.
  MoveWindow({rect_.left, rect_.top, rect_.left + std::max(cx, 0), rect_.top + std::max(cy, 0)});
}

void WindowBase::MoveWindow(const Rect& rect) {
  ApplyRect(rect);
  if (native_ != nullptr) native_->Move(rect);
}

void WindowBase::SetTopmost(bool topmost) {
  topmost_ = topmost;
  if (native_ != nullptr) native_->SetKeepAbove(topmost);
}

void WindowBase::SetWindowRegion(const Rect& rect, Size corner) {
  region_rect_ = rect;
  region_corner_ = corner;
  if (native_ != nullptr) native_->ApplyRegion();
}

void WindowBase::AttachNativeWindow(PaintManager& paint) {
  // Runs only once, only with a handle and only on the display host's thread; a topmost state or
  // region requested earlier is applied to the new counterpart.
  if (native_ != nullptr || hwnd_ == nullptr || !IsNativeHostThread()) return;
  native_ = std::make_unique<NativeWindow>(*this, paint);
  if (topmost_) native_->SetKeepAbove(true);
  if (!region_rect_.IsEmpty()) native_->ApplyRegion();
}

void WindowBase::DetachNativeWindow() { native_.reset(); }

void WindowBase::ApplyRect(const Rect& rect) {
  // Compared with the old rectangle before it is replaced; with no handle only the rectangle is
  // stored.
  const bool moved = rect.left != rect_.left || rect.top != rect_.top;
  const bool sized = rect.Width() != rect_.Width() || rect.Height() != rect_.Height();
  rect_ = rect;
  if (hwnd_ == nullptr) return;
  if (moved) SendMessage(WM_MOVE, 0, MakePointParam(rect.left, rect.top));
  // WM_SIZE goes out with wParam SIZE_RESTORED here; 800 x 600 packs as 0x02580320.
  if (sized) SendMessage(WM_SIZE, 0, MakePointParam(rect.Width(), rect.Height()));
}

void WindowBase::SetShowStateFromHost(bool minimized, bool maximized) {
  // Nothing is sent when the window layer rejects the state.
  if (hwnd_ == nullptr || !win::SetShowStateFromHost(hwnd_, minimized, maximized)) return;
  const WPARAM kind = minimized ? SIZE_MINIMIZED : maximized ? SIZE_MAXIMIZED : SIZE_RESTORED;
  SendMessage(WM_SIZE, kind, MakePointParam(rect_.Width(), rect_.Height()));
}

LRESULT WindowBase::SendMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  return win::SendMessageW(hwnd_, message, wparam, lparam);
}

bool WindowBase::PostMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  return win::PostMessageW(hwnd_, message, wparam, lparam);
}

}  // namespace ui
