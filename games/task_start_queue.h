// The download tasks' starts. Each may fetch a torrent from a slow server, so starts run on a
// few threads at once and no start waits for another one's fetch; the starts of one key (a
// task key, or the queue's own key) run one after another in the order they were posted.
// Drain ends it at exit within a time limit.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace games {

class TaskStartQueue {
 public:
  static constexpr std::size_t kMaxParallel = 4;

  explicit TaskStartQueue(std::size_t maxParallel = kMaxParallel);
  // Drain with a short limit.
  ~TaskStartQueue();
  TaskStartQueue(const TaskStartQueue&) = delete;
  TaskStartQueue& operator=(const TaskStartQueue&) = delete;

  // Appends the work under its key; false (dropped) once Drain has begun.
  bool Post(const std::string& key, std::function<void()> work);
  // Refuses new work, waits up to limit for the posted work to finish and returns how many
  // were left undone (those are dropped; a start still running is left to its thread).
  std::size_t Drain(std::chrono::milliseconds limit);

 private:
  struct State;
  // A start thread: runs the posted work whose key has none running until there is none.
  static void RunStarts(const std::shared_ptr<State>& state);

  std::shared_ptr<State> state_;
};

}  // namespace games
