// The stacking rules of the host's windows, on windows that record what is done to them.
#include "platform/ui/window_stack.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ui {
namespace {

// What the stack did, in order: "raise x" (on screen only) or "forward x" (brought forward).
using Log = std::vector<std::string>;

// Ownership is a chain of owner_ pointers, and the raise methods append to a shared log, so tests
// compare the exact order in which the stack acted.
class FakeWindow : public StackedWindow {
 public:
  FakeWindow(std::string name, Log& log, const FakeWindow* owner = nullptr)
      : name_(std::move(name)), log_(log), owner_(owner) {}

  bool OwnedBy(const StackedWindow* other) const override {
    // Walks the whole chain, so a grandchild counts as owned by its grandparent; the walk starts
    // at owner_, so a window is never owned by itself.
    for (const FakeWindow* owner = owner_; owner != nullptr; owner = owner->owner_) {
      if (owner == other) return true;
    }
    return false;
  }
  bool OnScreen() const override { return on_screen; }
  void RaiseOnScreen() override { log_.push_back("raise " + name_); }
  void Raise() override { log_.push_back("forward " + name_); }
  bool IsKeyPopup() const override { return key_popup; }

  // Public so a test can hide a window or mark it as a key popup after building it.
  bool on_screen = true;
  bool key_popup = false;

 private:
  std::string name_;
  Log& log_;
  const FakeWindow* owner_;
};

TEST(WindowStack, RegistersWindowsOldestFirstAndForgetsThemEverywhere) {
  Log log;
  FakeWindow a("a", log), b("b", log), c("c", log);
  WindowStack stack;
  stack.Add(&a);
  stack.Add(&b);
  stack.Add(&c);
  // Adding b a second time leaves one entry in its original place.
  stack.Add(&b);  // once only
  EXPECT_EQ(stack.Windows(), (std::vector<StackedWindow*>{&a, &b, &c}));

  stack.SetModal(&b, true);
  stack.SetKeptAbove(&c, true);
  // Removing a window also drops its modal run and its kept-above mark, so a later SetModal on a
  // finds no run to interrupt and Shown(a) raises nothing.
  stack.Remove(&b);
  stack.Remove(&c);
  EXPECT_EQ(stack.Windows(), (std::vector<StackedWindow*>{&a}));
  // Neither the ended window's modal run nor its place above the others remains.
  EXPECT_EQ(stack.SetModal(&a, true), nullptr);
  stack.SetModal(&a, false);
  stack.Shown(&a);
  EXPECT_TRUE(log.empty());
}

TEST(WindowStack, ModalWindowStaysAboveTheInnermostRunItInterrupts) {
  Log log;
  FakeWindow main("main", log);
  FakeWindow dialog("dialog", log, &main);
  FakeWindow question("question", log);
  FakeWindow inner("inner", log, &dialog);
  FakeWindow owner_of_run("owner", log);
  FakeWindow run_of_owned("owned", log, &owner_of_run);
  WindowStack stack;
  for (FakeWindow* w : {&main, &dialog, &question, &inner, &owner_of_run, &run_of_owned}) stack.Add(w);

  // SetModal returns the window whose still-running modal run the new one interrupts, or null when
  // there is none.
  EXPECT_EQ(stack.SetModal(&dialog, true), nullptr) << "no run to interrupt: above its owner";
  EXPECT_EQ(stack.SetModal(&question, true), &dialog);
  // inner interrupts question's run, the innermost still running, not dialog's.
  EXPECT_EQ(stack.SetModal(&inner, true), &question) << "the innermost run, not the first";
  stack.SetModal(&inner, false);
  stack.SetModal(&question, false);
  EXPECT_EQ(stack.SetModal(&question, true), &dialog) << "ended runs are left out";
  stack.SetModal(&question, false);
  stack.SetModal(&dialog, false);

  // A window that owns the run it interrupts stays above its own owner instead.
  stack.SetModal(&run_of_owned, true);
  // owner_of_run owns the running window, so it reports no run to interrupt.
  EXPECT_EQ(stack.SetModal(&owner_of_run, true), nullptr);
}

TEST(WindowStack, BroughtForwardRaisesItsOwnedWindowsOldestFirst) {
  Log log;
  FakeWindow owner("owner", log);
  FakeWindow first("first", log, &owner);
  FakeWindow other("other", log);
  FakeWindow hidden("hidden", log, &owner);
  FakeWindow grandchild("grandchild", log, &first);
  FakeWindow second("second", log, &owner);
  hidden.on_screen = false;
  WindowStack stack;
  for (FakeWindow* w : {&first, &owner, &other, &hidden, &grandchild, &second}) stack.Add(w);

  // Every on-screen window owned by owner, directly or through another, is raised in the order it
  // was added: first, grandchild, second. owner itself, the unrelated other and the hidden one are
  // left alone.
  stack.BroughtForward(&owner);
  EXPECT_EQ(log, (Log{"raise first", "raise grandchild", "raise second"}));
}

TEST(WindowStack, ShownWindowLeavesTheModalRunAndTopmostWindowsAboveIt) {
  Log log;
  FakeWindow main("main", log);
  FakeWindow modal("modal", log, &main);
  FakeWindow modal_child("modal-child", log, &modal);
  FakeWindow topmost("topmost", log);
  FakeWindow topmost_child("topmost-child", log, &topmost);
  FakeWindow late("late", log);
  WindowStack stack;
  for (FakeWindow* w : {&main, &modal, &modal_child, &topmost, &topmost_child, &late}) stack.Add(w);
  stack.SetKeptAbove(&topmost, true);
  stack.SetModal(&modal, true);

  // Showing the modal window re-raises the kept-above window over it.
  stack.Shown(&modal);
  EXPECT_EQ(log, (Log{"raise topmost"})) << "a topmost window stays above a modal one";
  log.clear();
  stack.Shown(&topmost);
  // Showing the kept-above window brings the modal one forward.
  EXPECT_EQ(log, (Log{"forward modal"}));
  log.clear();

  stack.Shown(&modal_child);
  EXPECT_EQ(log, (Log{"raise topmost"})) << "a modal window's own window stays above it";
  log.clear();

  // A topmost window's own window becomes topmost with it.
  stack.Shown(&topmost_child);
  // topmost-child counts as kept above through its owner, so showing it brings the modal window
  // forward just as showing topmost does.
  EXPECT_EQ(log, (Log{"forward modal"}));
  log.clear();
  stack.Shown(&late);
  // A window that neither owns nor is owned brings the modal window forward, then raises each
  // kept-above window on screen, including the owned one.
  EXPECT_EQ(log, (Log{"forward modal", "raise topmost", "raise topmost-child"}));
  log.clear();

  stack.SetModal(&modal, false);
  topmost_child.on_screen = false;
  stack.BroughtForward(&late);
  // With the run ended and topmost-child hidden, only topmost is raised when late comes forward.
  EXPECT_EQ(log, (Log{"raise topmost"}));
}

// KeyTarget returns the foreground window only when it is window itself or a key popup that window
// owns, however deep; otherwise window. The stack has no windows added, so the result rests on
// ownership and the popup flag alone.
TEST(WindowStack, KeysGoToAPopupOfTheWindowsOwnInTheForeground) {
  Log log;
  FakeWindow window("window", log);
  FakeWindow menu("menu", log, &window);
  FakeWindow submenu("submenu", log, &menu);
  FakeWindow owned_box("owned-box", log, &window);
  FakeWindow other("other", log);
  FakeWindow other_menu("other-menu", log, &other);
  // Chained assignment marks all three as key popups; owned-box stays an ordinary owned window.
  menu.key_popup = submenu.key_popup = other_menu.key_popup = true;
  WindowStack stack;

  struct Case {
    const char* name;
    const StackedWindow* foreground;
    const StackedWindow* target;
  };
  for (const Case& c : {Case{"no foreground", nullptr, &window}, Case{"itself", &window, &window},
                        Case{"its menu", &menu, &menu}, Case{"its menu's menu", &submenu, &submenu},
                        Case{"an owned window that is no popup", &owned_box, &window},
                        Case{"another window's menu", &other_menu, &window}}) {
    EXPECT_EQ(stack.KeyTarget(window, c.foreground), c.target) << c.name;
  }
}

}  // namespace
}  // namespace ui
