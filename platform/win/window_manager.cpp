/*
 * Window-management calls over a process-wide registry of classes keyed by folded name and windows
 * keyed by handle. Each window is owned by the thread queue that created it. Calls that must run
 * on that thread (showing, enabling, activation) are forwarded there with RunOnWindowThread.
 * Handles known as remote windows go to the remote functions instead. Registry state is read and
 * changed here under the registry mutex, while procedures are called and messages sent after the
 * lock is released. Show, enable and foreground changes are reported to an observer.
 */
#include "platform/win/window_manager.h"

#include <unistd.h>

#include <atomic>
#include <utility>

#include "platform/win/message_queue.h"
#include "platform/win/remote_window.h"
#include "platform/win/window_registry.h"

namespace win {
namespace {

using detail::FoldName;
using detail::Registry;
using detail::WindowRecord;

// Names match when their FoldName forms are equal, the same key the class map uses.
bool SameName(const std::wstring& a, const std::wstring& b) {
  return FoldName(a) == FoldName(b);
}

// FindWindowW treats the larger value as the newer handle.
std::uintptr_t Value(HWND hwnd) { return reinterpret_cast<std::uintptr_t>(hwnd); }

// Atomic, so any thread may replace the observer while others notify. Null means no observer.
std::atomic<WindowChangeObserver> change_observer{nullptr};

// The observer is loaded once, so a concurrent replacement cannot leave a null call.
void NotifyChange(HWND hwnd, WindowChange change, int value) {
  if (WindowChangeObserver observer = change_observer.load()) observer(hwnd, change, value);
}

// WS_POPUP of the window styles.
constexpr DWORD kPopupStyle = 0x80000000;

// A live local window of another thread than the calling one.
bool OnAnotherThread(HWND hwnd) {
  auto& registry = Registry::Instance();
  auto window = registry.FindWindowRecord(hwnd);
  return window && window->owner != registry.CurrentQueue();
}

// On the window's thread: the window that had the foreground there hears that it lost it
// (a popup closes), then the window is activated, unless the handler brought another window
// forward (or itself back) meanwhile.
void Activate(HWND hwnd, HWND previous) {
  // The previous window gets WM_KILLFOCUS only if it is a window of this same thread. If the
  // foreground changed after SetForegroundWindow recorded hwnd, WM_ACTIVATE and the notification
  // are skipped.
  auto& registry = Registry::Instance();
  const auto self = registry.CurrentQueue();
  if (previous != nullptr && previous != hwnd) {
    if (auto before = registry.FindWindowRecord(previous); before && before->owner == self) {
      SendMessageW(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    }
  }
  {
    std::lock_guard lock(registry.mutex);
    if (registry.foreground != hwnd) return;
  }
  SendMessageW(hwnd, WM_ACTIVATE, WA_ACTIVE, 0);
  NotifyChange(hwnd, WindowChange::kForeground, 0);
}

}  // namespace

// Refuses a missing or empty name, a null procedure, and a name whose folded form is already
// registered. Each success returns the incremented atom counter.
ATOM RegisterClassW(const WNDCLASSW& window_class) {
  if (window_class.lpszClassName == nullptr || *window_class.lpszClassName == L'\0' ||
      !window_class.lpfnWndProc) {
    return 0;
  }
  auto& registry = Registry::Instance();
  const std::wstring name = window_class.lpszClassName;
  std::lock_guard lock(registry.mutex);
  auto [it, inserted] = registry.classes.try_emplace(FoldName(name));
  if (!inserted) return 0;
  it->second.name = name;
  it->second.style = window_class.style;
  it->second.proc = std::make_shared<const WNDPROC>(window_class.lpfnWndProc);
  return ++registry.last_atom;
}

// Refused while any window of any thread, including one being destroyed, still uses the class.
bool UnregisterClassW(const wchar_t* class_name) {
  if (class_name == nullptr) return false;
  auto& registry = Registry::Instance();
  const std::wstring key = FoldName(class_name);
  std::lock_guard lock(registry.mutex);
  auto it = registry.classes.find(key);
  if (it == registry.classes.end()) return false;
  for (auto& [hwnd, window] : registry.windows) {
    if (FoldName(window->class_name) == key) return false;
  }
  registry.classes.erase(it);
  return true;
}

// The window is in the registry before WM_CREATE, so its procedure can use the handle. WM_CREATE
// returning -1 destroys it and returns null. Only top-level windows whose class or extended style
// asks to be published get a publisher.
HWND CreateWindowExW(DWORD ex_style, const wchar_t* class_name, const wchar_t* window_name,
                     DWORD style, HWND parent, void* param) {
  if (class_name == nullptr) return nullptr;
  auto& registry = Registry::Instance();
  auto self = registry.CurrentQueue();
  std::shared_ptr<WindowRecord> window;
  bool publish = false;
  {
    std::lock_guard lock(registry.mutex);
    auto cls = registry.classes.find(FoldName(class_name));
    if (cls == registry.classes.end()) return nullptr;
    if (parent != nullptr && !registry.windows.contains(parent)) return nullptr;
    window = std::make_shared<WindowRecord>();
    window->hwnd = registry.NewHandle();
    window->class_name = cls->second.name;
    window->window_name = window_name ? window_name : L"";
    window->parent = parent;
    window->popup = (style & kPopupStyle) != 0;
    window->proc = cls->second.proc;
    window->owner = self;
    registry.windows.emplace(window->hwnd, window);
    publish = parent == nullptr &&
              ((cls->second.style & CS_PUBLISHED) || (ex_style & WS_EX_PUBLISHED));
  }
  const HWND hwnd = window->hwnd;
  CREATESTRUCTW create{param,       parent, style, window->window_name.c_str(),
                       window->class_name.c_str(), ex_style};
  if (detail::CallProcedure(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
    DestroyWindow(hwnd);
    return nullptr;
  }
  if (!registry.FindWindowRecord(hwnd)) return nullptr;  // destroyed while being created
  // The publisher starts outside the lock but is stored under it, because DestroyWindow takes it
  // under the same lock.
  if (publish) {
    auto publisher = detail::RemotePublisher::Start(hwnd, window->class_name);
    std::lock_guard lock(registry.mutex);
    window->publisher = std::move(publisher);
  }
  return hwnd;
}

// Only the owning thread can destroy a window. A repeat call during destruction returns true
// without repeating the work. The order is WM_DESTROY, then this thread's children depth-first,
// then WM_NCDESTROY, then removal from the registry.
bool DestroyWindow(HWND hwnd) {
  auto& registry = Registry::Instance();
  auto self = registry.CurrentQueue();
  std::vector<HWND> children;
  {
    std::lock_guard lock(registry.mutex);
    auto it = registry.windows.find(hwnd);
    if (it == registry.windows.end() || it->second->owner != self) return false;
    if (it->second->destroying) return true;
    it->second->destroying = true;
    for (auto& [child, record] : registry.windows) {
      if (record->parent == hwnd && record->owner == self) children.push_back(child);
    }
  }
  detail::CallProcedure(hwnd, WM_DESTROY, 0, 0);
  for (HWND child : children) DestroyWindow(child);
  detail::CallProcedure(hwnd, WM_NCDESTROY, 0, 0);

  std::shared_ptr<WindowRecord> window;
  std::unique_ptr<detail::RemotePublisher> publisher;
  {
    std::lock_guard lock(registry.mutex);
    auto it = registry.windows.find(hwnd);
    window = it->second;
    publisher = std::move(window->publisher);
    registry.windows.erase(it);
    if (registry.foreground == hwnd) registry.foreground = nullptr;
    // Remaining windows that had this parent, including other threads' children, become
    // parentless.
    for (auto& [other, record] : registry.windows) {
      if (record->parent == hwnd) record->parent = nullptr;
    }
  }
  detail::RetireWindow(window);
  publisher.reset();  // after the retirement has released the listener's pending send
  return true;
}

// A local window answers at once; a remote handle is asked about remotely.
bool IsWindow(HWND hwnd) {
  if (hwnd == nullptr) return false;
  auto& registry = Registry::Instance();
  if (registry.FindWindowRecord(hwnd)) return true;
  if (auto remote = registry.FindRemote(hwnd)) return detail::RemoteIsWindow(*remote);
  return false;
}

// The local search returns the newest matching top-level window and skips windows being destroyed.
// A null name matches anything. Remote windows are searched only with a non-empty class name.
HWND FindWindowW(const wchar_t* class_name, const wchar_t* window_name) {
  auto& registry = Registry::Instance();
  {
    std::lock_guard lock(registry.mutex);
    HWND newest = nullptr;
    for (auto& [hwnd, window] : registry.windows) {
      // Top-level windows: without a parent, or owned pop-ups.
      if ((window->parent != nullptr && !window->popup) || window->destroying) continue;
      if (class_name != nullptr && !SameName(class_name, window->class_name)) continue;
      if (window_name != nullptr && !SameName(window_name, window->window_name)) continue;
      if (newest == nullptr || Value(hwnd) > Value(newest)) newest = hwnd;
    }
    if (newest != nullptr) return newest;
  }
  if (class_name == nullptr || *class_name == L'\0') return nullptr;
  return detail::FindRemoteWindow(class_name, window_name);
}

// Remote windows report their process id but thread 0. An unknown handle gives thread 0 and
// process 0.
DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* process_id) {
  auto& registry = Registry::Instance();
  if (auto window = registry.FindWindowRecord(hwnd)) {
    if (process_id) *process_id = static_cast<DWORD>(::getpid());
    return window->owner->thread_id;
  }
  if (auto remote = registry.FindRemote(hwnd)) {
    if (process_id) *process_id = remote->process_id;
    return 0;
  }
  if (process_id) *process_id = 0;
  return 0;
}

// Only GWLP_USERDATA is kept. Other indexes and unknown windows give 0, the same as a stored 0.
LONG_PTR GetWindowLongPtrW(HWND hwnd, int index) {
  auto& registry = Registry::Instance();
  std::lock_guard lock(registry.mutex);
  auto it = registry.windows.find(hwnd);
  if (it == registry.windows.end() || index != GWLP_USERDATA) return 0;
  return it->second->user_data;
}

LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value) {
  auto& registry = Registry::Instance();
  std::lock_guard lock(registry.mutex);
  auto it = registry.windows.find(hwnd);
  if (it == registry.windows.end() || index != GWLP_USERDATA) return 0;
  // Returns the previous value.
  return std::exchange(it->second->user_data, value);
}

// Edits the window's set of messages refused from other processes: reset empties it, allow removes
// one, disallow adds one. Any other action returns false. The last parameter is ignored.
bool ChangeWindowMessageFilterEx(HWND hwnd, UINT message, DWORD action, void*) {
  auto& registry = Registry::Instance();
  std::lock_guard lock(registry.mutex);
  const auto it = registry.windows.find(hwnd);
  if (it == registry.windows.end()) return false;
  std::set<UINT>& refused = it->second->refused_from_other_processes;
  switch (action) {
    case MSGFLT_RESET:
      refused.clear();
      return true;
    case MSGFLT_ALLOW:
      refused.erase(message);
      return true;
    case MSGFLT_DISALLOW:
      refused.insert(message);
      return true;
    default:
      return false;
  }
}

// An empty function clears the filter. Storing it behind a shared pointer lets a holder of that
// pointer keep the function alive after it is replaced.
bool SetOtherProcessMessageFilter(HWND hwnd, std::function<bool(UINT)> allow) {
  auto& registry = Registry::Instance();
  std::lock_guard lock(registry.mutex);
  const auto it = registry.windows.find(hwnd);
  if (it == registry.windows.end()) return false;
  it->second->other_process_filter =
      allow ? std::make_shared<const std::function<bool(UINT)>>(std::move(allow)) : nullptr;
  return true;
}

// From another thread, ShowWindow runs again on the owning thread, and the previous visibility
// comes back as the LRESULT. Any command but SW_HIDE shows the window. WM_SHOWWINDOW is sent only
// on a change, the observer always hears the command, and the previous visibility is returned.
bool ShowWindow(HWND hwnd, int show_command) {
  auto& registry = Registry::Instance();
  if (auto remote = registry.FindRemote(hwnd)) {
    return detail::RemoteShowWindow(*remote, show_command);
  }
  if (OnAnotherThread(hwnd)) {
    LRESULT was_visible = 0;
    return detail::RunOnWindowThread(
               hwnd, [hwnd, show_command] { return LRESULT{ShowWindow(hwnd, show_command)}; },
               /*wait=*/true, &was_visible) &&
           was_visible != 0;
  }
  const bool show = show_command != SW_HIDE;
  bool was_visible = false;
  {
    std::lock_guard lock(registry.mutex);
    auto it = registry.windows.find(hwnd);
    if (it == registry.windows.end()) return false;
    was_visible = std::exchange(it->second->visible, show);
    WindowRecord& record = *it->second;
    // Minimising leaves maximized set. For a maximised window that was minimised, the first
    // SW_RESTORE clears only minimized; a second clears maximized.
    if (show_command == SW_MINIMIZE || show_command == SW_SHOWMINIMIZED || show_command == SW_SHOWMINNOACTIVE) {
      record.minimized = true;
    } else if (show_command == SW_SHOWMAXIMIZED) {
      record.minimized = false;
      record.maximized = true;
    } else if (show_command == SW_RESTORE || show_command == SW_SHOWNORMAL) {
      // A minimised window comes back as it was before; otherwise it leaves its maximised size.
      if (record.minimized) record.minimized = false;
      else record.maximized = false;
    }
  }
  if (was_visible != show) SendMessageW(hwnd, WM_SHOWWINDOW, show ? 1 : 0, 0);
  NotifyChange(hwnd, WindowChange::kShow, show_command);
  return was_visible;
}

// Returns whether the window was disabled before. WM_ENABLE and the notification happen only when
// the state changes. A call from another thread is forwarded as in ShowWindow.
bool EnableWindow(HWND hwnd, bool enable) {
  auto& registry = Registry::Instance();
  if (OnAnotherThread(hwnd)) {
    LRESULT was_disabled = 0;
    return detail::RunOnWindowThread(
               hwnd, [hwnd, enable] { return LRESULT{EnableWindow(hwnd, enable)}; }, /*wait=*/true,
               &was_disabled) &&
           was_disabled != 0;
  }
  bool was_enabled = true;
  {
    std::lock_guard lock(registry.mutex);
    auto it = registry.windows.find(hwnd);
    if (it == registry.windows.end()) return false;
    was_enabled = std::exchange(it->second->enabled, enable);
  }
  if (was_enabled != enable) {
    SendMessageW(hwnd, WM_ENABLE, enable ? 1 : 0, 0);
    NotifyChange(hwnd, WindowChange::kEnable, enable ? 1 : 0);
  }
  return !was_enabled;
}

bool IsWindowEnabled(HWND hwnd) {
  auto& registry = Registry::Instance();
  std::lock_guard lock(registry.mutex);
  auto it = registry.windows.find(hwnd);
  return it != registry.windows.end() && it->second->enabled;
}

void SetWindowChangeObserver(WindowChangeObserver observer) { change_observer.store(observer); }

bool IsWindowVisible(HWND hwnd) {
  auto& registry = Registry::Instance();
  std::lock_guard lock(registry.mutex);
  auto it = registry.windows.find(hwnd);
  return it != registry.windows.end() && it->second->visible;
}

bool IsIconic(HWND hwnd) {
  auto& registry = Registry::Instance();
  std::lock_guard lock(registry.mutex);
  auto it = registry.windows.find(hwnd);
  return it != registry.windows.end() && it->second->minimized;
}

bool IsZoomed(HWND hwnd) {
  auto& registry = Registry::Instance();
  std::lock_guard lock(registry.mutex);
  auto it = registry.windows.find(hwnd);
  return it != registry.windows.end() && it->second->maximized;
}

// Overwrites both flags with no message or notification, and reports whether either changed.
bool SetShowStateFromHost(HWND hwnd, bool minimized, bool maximized) {
  auto& registry = Registry::Instance();
  std::lock_guard lock(registry.mutex);
  auto it = registry.windows.find(hwnd);
  if (it == registry.windows.end()) return false;
  WindowRecord& record = *it->second;
  const bool changed = record.minimized != minimized || record.maximized != maximized;
  record.minimized = minimized;
  record.maximized = maximized;
  return changed;
}

// The foreground is recorded at once, so GetForegroundWindow shows it before activation runs. From
// the owning thread RunOnWindowThread activates inline; otherwise it only queues the activation.
bool SetForegroundWindow(HWND hwnd) {
  auto& registry = Registry::Instance();
  if (auto remote = registry.FindRemote(hwnd)) return detail::RemoteSetForeground(*remote);
  if (!registry.FindWindowRecord(hwnd)) return false;
  HWND previous = nullptr;
  {
    std::lock_guard lock(registry.mutex);
    previous = std::exchange(registry.foreground, hwnd);
  }
  // The activation runs on the window's own thread; a caller on another thread does not wait.
  LRESULT ignored = 0;
  return detail::RunOnWindowThread(
      hwnd, [hwnd, previous] {
        Activate(hwnd, previous);
        return LRESULT{0};
      },
      /*wait=*/false, &ignored);
}

// Only a foreground window of the calling thread can be dropped. It gets WM_KILLFOCUS with no
// successor.
bool LoseForeground() {
  auto& registry = Registry::Instance();
  auto self = registry.CurrentQueue();
  HWND lost = nullptr;
  {
    std::lock_guard lock(registry.mutex);
    const auto it = registry.windows.find(registry.foreground);
    if (it == registry.windows.end() || it->second->owner != self) return false;
    lost = std::exchange(registry.foreground, nullptr);
  }
  SendMessageW(lost, WM_KILLFOCUS, 0, 0);
  return true;
}

HWND GetForegroundWindow() {
  auto& registry = Registry::Instance();
  std::lock_guard lock(registry.mutex);
  return registry.foreground;
}

// WM_CLOSE destroys the window, which succeeds only on its owning thread. Every message returns 0.
LRESULT DefWindowProcW(HWND hwnd, UINT message, WPARAM, LPARAM) {
  if (message == WM_CLOSE) DestroyWindow(hwnd);
  return 0;
}

}  // namespace win
