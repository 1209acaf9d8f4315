// Carries heap copies of page addresses to a window in a posted message whose receiver frees
// them (WM_RUN_OR_INSTALL_GAME's lParam). The message is posted to a hidden window of the
// courier's own, which hands it on to the receiver when it is served; so a copy is freed on
// every path: by the receiver, here when the receiver is gone by then, when the post is
// refused, or when the courier goes while the message is still waiting.
#pragma once

#include <memory>
#include <string>

#include "platform/win/window_types.h"

namespace browser {

class AddressCourier {
 public:
  AddressCourier();
  ~AddressCourier();
  AddressCourier(const AddressCourier&) = delete;
  AddressCourier& operator=(const AddressCourier&) = delete;

  // Queues `message` (wparam, the copy of `address` as lParam, 0 without one) for `receiver`.
  // False, with the copy freed, when it cannot be queued.
  bool Post(win::HWND receiver, win::UINT message, win::WPARAM wparam, std::unique_ptr<std::string> address);

  // The hidden window (tests look at its queue).
  win::HWND Window() const { return window_; }

 private:
  win::HWND window_ = nullptr;
};

}  // namespace browser
