#include "games/task_start_queue.h"

#include <glog/logging.h>

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <set>
#include <thread>
#include <utility>

namespace games {

// Shared with the threads, which may outlive the queue when Drain's limit passed.
struct TaskStartQueue::State {
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<std::pair<std::string, std::function<void()>>> work;
  std::set<std::string> runningKeys;
  std::size_t maxParallel = 1;
  std::size_t threads = 0;  // threads alive
  bool closing = false;
  bool stopped = false;  // the threads drop what is left and end

  // The first piece of work whose key has none running; work.end() when there is none.
  auto NextRunnable() {
    for (auto it = work.begin(); it != work.end(); ++it) {
      if (runningKeys.count(it->first) == 0) return it;
    }
    return work.end();
  }
};

TaskStartQueue::TaskStartQueue(std::size_t maxParallel) : state_(std::make_shared<State>()) {
  state_->maxParallel = maxParallel == 0 ? 1 : maxParallel;
}

TaskStartQueue::~TaskStartQueue() { Drain(std::chrono::seconds(2)); }

bool TaskStartQueue::Post(const std::string& key, std::function<void()> work) {
  if (!work) return false;
  std::lock_guard lock(state_->mutex);
  if (state_->closing) return false;
  state_->work.emplace_back(key, std::move(work));
  // A thread that ends its piece looks for the next, so one more is needed only while fewer
  // than the limit run; work whose key is running waits for that key's thread.
  if (state_->threads < state_->maxParallel) {
    ++state_->threads;
    std::thread([state = state_] { RunStarts(state); }).detach();
  }
  return true;
}

std::size_t TaskStartQueue::Drain(std::chrono::milliseconds limit) {
  std::unique_lock lock(state_->mutex);
  if (state_->stopped) return 0;
  state_->closing = true;
  state_->changed.wait_for(lock, limit, [&] { return state_->work.empty() && state_->runningKeys.empty(); });
  const std::size_t left = state_->work.size();
  if (left != 0 || !state_->runningKeys.empty()) {
    LOG(WARNING) << "download starts at exit: " << state_->runningKeys.size() << " still running, " << left
                 << " not begun within " << limit.count() << " ms";
  }
  state_->stopped = true;
  state_->work.clear();
  state_->changed.notify_all();
  return left;
}

void TaskStartQueue::RunStarts(const std::shared_ptr<State>& state) {
  std::unique_lock lock(state->mutex);
  for (;;) {
    const auto next = state->stopped ? state->work.end() : state->NextRunnable();
    if (next == state->work.end()) break;
    const std::string key = next->first;
    std::function<void()> work = std::move(next->second);
    state->work.erase(next);
    state->runningKeys.insert(key);
    lock.unlock();
    try {
      work();
    } catch (const std::exception& error) {
      LOG(ERROR) << "download start " << key << ": " << error.what();
    } catch (...) {
      LOG(ERROR) << "download start " << key << ": unknown exception";
    }
    work = nullptr;
    lock.lock();
    state->runningKeys.erase(key);
    state->changed.notify_all();
  }
  --state->threads;
  state->changed.notify_all();
}

}  // namespace games
