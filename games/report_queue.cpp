/*
 * Runs posted callbacks one at a time, in posting order, on a single detached thread. That thread
 * shares State with the queue through shared_ptr, so it can outlive the queue. Drain sets closing,
 * which makes Post refuse work; it then waits for the backlog and any running callback, and sets
 * stopped so the thread drops the rest and exits. Exceptions thrown by a callback are logged, not
 * passed on.
 */
#include "games/report_queue.h"

#include <glog/logging.h>

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

namespace games {

// Shared with the thread, which may outlive the queue when Drain's limit passed.
struct ReportQueue::State {
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<std::function<void()>> work;
  bool running = false;  // a piece of work is being done
  bool closing = false;
  bool stopped = false;  // the thread drops what is left and ends
};

ReportQueue::ReportQueue() : state_(std::make_shared<State>()) {
  std::thread([state = state_] {
    std::unique_lock lock(state->mutex);
    for (;;) {
      // Having closing in the predicate wakes an idle thread at Drain so that it can leave; queued
      // work still runs before it does.
      state->changed.wait(lock, [&] { return state->stopped || !state->work.empty() || state->closing; });
      if (state->stopped || state->work.empty()) break;
      std::function<void()> next = std::move(state->work.front());
      state->work.pop_front();
      state->running = true;
      // The lock is released while the callback runs, so a slow report does not hold up Post or
      // Drain.
      lock.unlock();
      try {
        next();
      } catch (const std::exception& error) {
        LOG(ERROR) << "report: " << error.what();
      } catch (...) {
        LOG(ERROR) << "report: unknown exception";
      }
      lock.lock();
      state->running = false;
      state->changed.notify_all();
    }
    state->work.clear();
    state->changed.notify_all();
  }).detach();
}

ReportQueue::~ReportQueue() { Drain(std::chrono::seconds(2)); }

bool ReportQueue::Post(std::function<void()> work) {
  if (!work) return false;
  std::lock_guard lock(state_->mutex);
  if (state_->closing) return false;
  state_->work.push_back(std::move(work));
  state_->changed.notify_all();
  return true;
}

std::size_t ReportQueue::Drain(std::chrono::milliseconds limit) {
  std::unique_lock lock(state_->mutex);
  state_->closing = true;
  state_->changed.notify_all();
  // Running is checked as well, or Drain could return while the last report is still in flight.
  state_->changed.wait_for(lock, limit, [&] { return state_->work.empty() && !state_->running; });
  const std::size_t left = state_->work.size();
  if (left != 0 || state_->running) {
    LOG(WARNING) << "reports at exit: " << left << " not sent within " << limit.count() << " ms";
  }
  state_->stopped = true;
  state_->work.clear();
  state_->changed.notify_all();
  return left;
}

}  // namespace games
