// The stacking of the host thread's on-screen windows: which windows there are, which are
// kept above the others, which run modally, and the rules that keep owned, modal and topmost
// windows above the windows they belong over (also without a window manager to do it).
// Lives on the host thread, as long as the host (every window registers with it).
#pragma once

#include <glib-object.h>

#include <vector>

namespace ui {

// One window as the stack sees it.
class StackedWindow {
 public:
  // Whether `other` owns this window (directly or through its owners).
  virtual bool OwnedBy(const StackedWindow* other) const = 0;
  // Shown and placed on the screen.
  virtual bool OnScreen() const = 0;
  // Raises it over the others on the screen, nothing more.
  virtual void RaiseOnScreen() = 0;
  // Brings it forward as the foreground window (with the windows kept above it).
  virtual void Raise() = 0;
  // A popup (a menu, a combo's list) that, shown and enabled in the foreground, takes the keys
  // of the window owning it.
  virtual bool IsKeyPopup() const = 0;

 protected:
  ~StackedWindow() = default;
};

class WindowStack {
 public:
  WindowStack() = default;
  // Removes the press hook.
  ~WindowStack();
  WindowStack(const WindowStack&) = delete;
  WindowStack& operator=(const WindowStack&) = delete;

  // A window is registered from its creation to its end.
  void Add(StackedWindow* window);
  void Remove(StackedWindow* window);
  // Every window, oldest first.
  const std::vector<StackedWindow*>& Windows() const { return windows_; }

  // `hook` sees every widget's button press (installed once, for the stack's lifetime).
  void InstallPressHook(GSignalEmissionHook hook);

  // A focus-out check waits for the events at hand: one at a time. False while one is pending.
  bool BeginFocusCheck();
  void EndFocusCheck() { focus_check_pending_ = false; }

  // `window` now is (or no longer is) a topmost window.
  void SetKeptAbove(StackedWindow* window, bool above);
  // The start or end of `window`'s modal run. Answers the modal window it is to stay above:
  // the innermost run it interrupts, unless that one is its own; nullptr when none (it stays
  // above its owner).
  StackedWindow* SetModal(StackedWindow* window, bool modal);

  // `window` was just shown: a window of a topmost window's own becomes topmost with it, and
  // neither the innermost modal window nor a topmost window stays covered by it.
  void Shown(StackedWindow* window);
  // `window` was just brought forward: the windows it owns go back over it, and neither the
  // innermost modal window nor a topmost window stays covered by it.
  void BroughtForward(StackedWindow* window);
  // Raises the windows `owner` owns over it, oldest first.
  void KeepOwnedAbove(const StackedWindow* owner);

  // The window that gets `window`'s keys while `foreground` is the foreground window: a key
  // popup of its own there, else `window` itself.
  const StackedWindow* KeyTarget(const StackedWindow& window, const StackedWindow* foreground) const;

 private:
  void KeepModalRunAbove(const StackedWindow* window);
  void KeepTopmostAbove(const StackedWindow* window);

  std::vector<StackedWindow*> windows_;
  std::vector<StackedWindow*> kept_above_;
  std::vector<StackedWindow*> modal_runs_;  // innermost last
  guint press_signal_ = 0;
  gulong press_hook_ = 0;
  bool focus_check_pending_ = false;
};

}  // namespace ui
