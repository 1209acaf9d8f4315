// A modal window disables its owner while it runs and gives the owner back its state after.
#include <gtest/gtest.h>

#include "platform/ui/window_impl_base.h"
#include "platform/win/message_queue.h"
#include "platform/win/window_manager.h"

namespace ui {
namespace {

// Serves as both owner and modal window; its skin is an empty container, so only window state is
// exercised.
class PlainWindow : public WindowImplBase {
 protected:
  const wchar_t* GetWindowClassName() const override { return L"ModalOwnerTestWindow"; }
  std::wstring GetSkinFolder() const override { return L""; }
  std::wstring GetSkinFile() const override { return LR"(<Window size="200,100"><Container/></Window>)"; }
};

// Each case sets the owner's enabled state before the run, so the test shows that ShowModal
// restores that state rather than enabling the owner.
struct OwnerCase {
  const char* name;
  bool owner_enabled_before;
};

TEST(ModalOwner, IsDisabledDuringTheRunAndRestoredAfter) {
  for (const OwnerCase& c : {OwnerCase{"enabled owner", true}, OwnerCase{"disabled owner", false}}) {
    PlainWindow owner;
    ASSERT_NE(owner.Create(nullptr, L"owner", WS_POPUP | WS_VISIBLE, 0), nullptr);
    win::EnableWindow(owner.GetHWND(), c.owner_enabled_before);
    bool enabled_during = true;
    // The hook runs inside the modal run, so it sees the owner as it is during the run; closing
    // with 3 ends the run and gives ShowModal its return value.
    SetModalHook([&](WindowBase& modal) {
      enabled_during = win::IsWindowEnabled(owner.GetHWND());
      modal.Close(3);
    });
    PlainWindow modal;
    ASSERT_NE(modal.Create(owner.GetHWND(), L"modal", WS_POPUP, 0), nullptr);
    EXPECT_EQ(modal.ShowModal(), 3u) << c.name;
    // Cleared before the next case so the hook and its captured references do not outlive this
    // iteration.
    SetModalHook(nullptr);
    EXPECT_FALSE(enabled_during) << c.name;
    EXPECT_EQ(win::IsWindowEnabled(owner.GetHWND()), c.owner_enabled_before) << c.name;
  }
}

}  // namespace
}  // namespace ui
