#include "platform/ui/window_stack.h"

#include <gtk/gtk.h>

#include <algorithm>

namespace ui {
namespace {

bool Contains(const std::vector<StackedWindow*>& windows, const StackedWindow* window) {
  return std::find(windows.begin(), windows.end(), window) != windows.end();
}

}  // namespace

WindowStack::~WindowStack() {
  if (press_hook_ != 0) g_signal_remove_emission_hook(press_signal_, press_hook_);
}

void WindowStack::Add(StackedWindow* window) {
  if (!Contains(windows_, window)) windows_.push_back(window);
}

void WindowStack::Remove(StackedWindow* window) {
  std::erase(windows_, window);
  std::erase(modal_runs_, window);
  std::erase(kept_above_, window);
}

void WindowStack::InstallPressHook(GSignalEmissionHook hook) {
  if (press_hook_ != 0) return;
  press_signal_ = g_signal_lookup("button-press-event", GTK_TYPE_WIDGET);
  press_hook_ = g_signal_add_emission_hook(press_signal_, 0, hook, nullptr, nullptr);
}

bool WindowStack::BeginFocusCheck() {
  if (focus_check_pending_) return false;
  focus_check_pending_ = true;
  return true;
}

void WindowStack::SetKeptAbove(StackedWindow* window, bool above) {
  std::erase(kept_above_, window);
  if (above) kept_above_.push_back(window);
}

StackedWindow* WindowStack::SetModal(StackedWindow* window, bool modal) {
  std::erase(modal_runs_, window);
  // The window whose run this one interrupts (a question from outside over an open dialog).
  StackedWindow* interrupted = modal && !modal_runs_.empty() ? modal_runs_.back() : nullptr;
  if (modal) modal_runs_.push_back(window);
  return interrupted != nullptr && !interrupted->OwnedBy(window) ? interrupted : nullptr;
}

void WindowStack::Shown(StackedWindow* window) {
  // A window of a topmost window's own is topmost with it, above it.
  const bool owned_by_topmost = std::any_of(kept_above_.begin(), kept_above_.end(),
                                            [window](const StackedWindow* above) { return window->OwnedBy(above); });
  if (owned_by_topmost && !Contains(kept_above_, window)) kept_above_.push_back(window);
  KeepModalRunAbove(window);
  KeepTopmostAbove(window);
}

void WindowStack::BroughtForward(StackedWindow* window) {
  KeepOwnedAbove(window);
  KeepModalRunAbove(window);
  KeepTopmostAbove(window);
}

void WindowStack::KeepOwnedAbove(const StackedWindow* owner) {
  // A window brought forward (a click in it makes it the foreground window) stays under the
  // windows it owns.
  for (StackedWindow* owned : windows_) {
    if (owned == owner || !owned->OwnedBy(owner) || !owned->OnScreen()) continue;
    owned->RaiseOnScreen();
  }
}

void WindowStack::KeepModalRunAbove(const StackedWindow* window) {
  // A window shown or brought forward while another runs modally (a delayed first show) does
  // not cover it.
  if (modal_runs_.empty() || Contains(modal_runs_, window)) return;
  // A window of the modal window's own (its child or owned window) stays above it.
  if (window->OwnedBy(modal_runs_.back())) return;
  modal_runs_.back()->Raise();
}

void WindowStack::KeepTopmostAbove(const StackedWindow* window) {
  // A window manager keeps topmost windows above the others by itself; without one a window
  // shown or brought forward after a topmost window (a delayed first show) covered it and
  // took the clicks meant for it. A window of the topmost window's own stays above it.
  if (Contains(kept_above_, window)) return;
  for (StackedWindow* above : kept_above_) {
    if (!above->OnScreen() || window->OwnedBy(above)) continue;
    above->RaiseOnScreen();
  }
}

const StackedWindow* WindowStack::KeyTarget(const StackedWindow& window, const StackedWindow* foreground) const {
  // Keys go to the active window: a popup of this window's own (a menu, a combo's list) in
  // the foreground takes them also while the screen's keyboard focus stays here (a window
  // manager need not give a popup the focus, and without one nothing moves it).
  if (foreground == nullptr || foreground == &window || !foreground->IsKeyPopup()) return &window;
  return foreground->OwnedBy(&window) ? foreground : &window;
}

}  // namespace ui
