// A window's web request on a worker thread. The worker runs the request, keeps the result
// in a slot that it shares with the window and posts a message to the window; the window's
// handler takes the result on its own thread. A window gone meanwhile drops the post and
// the result with it: the worker never touches the window object.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "foundation/detached_thread.h"
#include "foundation/thread_guard.h"
#include "platform/win/message_queue.h"

namespace client_ui {

template <typename Result>
class WindowRequest {
 public:
  // Starts `work` unless a request of this object runs (false then). When it ends, `message`
  // (wParam and lParam 0) is posted to `window`.
  bool Start(win::HWND window, win::UINT message, std::function<Result()> work) {
    if (running_) return false;
    auto slot = std::make_shared<Slot>();
    slot_ = slot;
    running_ = true;
    foundation::StartDetached("account window request", [slot, window, message, work = std::move(work)] {
      foundation::RunCaught("account window request", [&] {
        Result result = work();
        std::lock_guard lock(slot->mutex);
        slot->result = std::move(result);
      });
      win::PostMessageW(window, message, 0, 0);
    });
    return true;
  }

  bool Running() const { return running_; }

  // On the window's thread, in the handler of the posted message: the result (none when the
  // work threw). Ends the request.
  std::optional<Result> Take() {
    running_ = false;
    if (!slot_) return std::nullopt;
    std::lock_guard lock(slot_->mutex);
    return std::exchange(slot_->result, std::nullopt);
  }

 private:
  struct Slot {
    std::mutex mutex;
    std::optional<Result> result;
  };
  std::shared_ptr<Slot> slot_;
  bool running_ = false;
};

}  // namespace client_ui
