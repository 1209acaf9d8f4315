// One worker thread that sends the reports the client makes in passing (recent games,
// download logs, update checks) in the order they were posted, so that no window and no lock
// waits on the network. Drain ends it at exit within a time limit.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>

namespace games {

class ReportQueue {
 public:
  ReportQueue();
  // Drain with a short limit.
  ~ReportQueue();
  ReportQueue(const ReportQueue&) = delete;
  ReportQueue& operator=(const ReportQueue&) = delete;

  // Appends the work; false (dropped) once Drain has begun.
  bool Post(std::function<void()> work);
  // Refuses new work, waits up to limit for the queued work to finish and returns how many
  // were left undone (those are dropped; a report still running is left to its thread).
  std::size_t Drain(std::chrono::milliseconds limit);

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace games
