// A window's requests on one worker thread, in the order they were posted. A request works on
// copies of what it needs and gives back the step that applies its answer; the worker keeps
// the step and posts a message to the window, whose handler runs the steps that arrived, in
// order, on the window's thread. The worker never touches the window object: a window gone
// meanwhile drops the message, and the steps are dropped with the queue.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

#include "games/report_queue.h"
#include "platform/win/message_queue.h"

namespace client_ui {

template <typename Window>
class WindowRequestQueue {
 public:
  using Step = std::function<void(Window&)>;
  using Request = std::function<Step()>;

  explicit WindowRequestQueue(win::UINT message) : message_(message) {}

  // The window the steps' message goes to; requests posted before it get no message.
  void SetWindow(win::HWND window) { window_ = window; }

  // Runs `request` on the worker after those posted before it. False once the queue ends.
  bool Post(Request request) {
    return worker_.Post([inbox = inbox_, window = window_, message = message_, request = std::move(request)] {
      Step step = request();
      if (!step || window == nullptr) return;
      {
        std::lock_guard lock(inbox->mutex);
        inbox->steps.push_back(std::move(step));
      }
      win::PostMessageW(window, message, 0, 0);
    });
  }

  // On the window's thread, in the handler of the message: the steps that arrived, in order.
  void ApplyArrived(Window& window) {
    for (;;) {
      Step step;
      {
        std::lock_guard lock(inbox_->mutex);
        if (inbox_->steps.empty()) return;
        step = std::move(inbox_->steps.front());
        inbox_->steps.pop_front();
      }
      step(window);
    }
  }

 private:
  struct Inbox {
    std::mutex mutex;
    std::deque<Step> steps;
  };
  std::shared_ptr<Inbox> inbox_ = std::make_shared<Inbox>();
  win::HWND window_ = nullptr;
  win::UINT message_;
  // Last: it ends first (a request still running is left to its thread, within a short wait).
  games::ReportQueue worker_;
};

}  // namespace client_ui
