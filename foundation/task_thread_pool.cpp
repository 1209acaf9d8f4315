#include "foundation/task_thread_pool.h"

#include "foundation/thread_guard.h"

namespace foundation {

work_thread::~work_thread() { Stop(); }

size_t work_thread::Post(std::function<void()> task) {
  if (!task) return 0;
  size_t length = 0;
  {
    std::lock_guard lock(lock_);
    if (stop_) return 0;
    // Started under the lock, so two first posts at once start one thread.
    if (!thread_) thread_ = std::make_unique<std::thread>(&work_thread::Run, this);
    queue_.push_back(std::move(task));
    length = queue_.size();
  }
  wake_.notify_one();
  return length;
}

void work_thread::Stop() {
  RequestStop();
  Join();
}

void work_thread::RequestStop() {
  {
    std::lock_guard lock(lock_);
    stop_ = true;
  }
  wake_.notify_one();
}

void work_thread::Join() {
  // No thread starts once stop_ is set, so thread_ no longer changes.
  std::lock_guard join(join_lock_);
  if (thread_ && thread_->joinable()) thread_->join();
}

size_t work_thread::QueueLength() {
  std::lock_guard lock(lock_);
  return queue_.size();
}

void work_thread::Run() {
  std::unique_lock lock(lock_);
  while (true) {
    wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
    if (stop_) return;
    std::function<void()> task = queue_.front();
    lock.unlock();
    RunCaught("task pool", task);
    lock.lock();
    queue_.pop_front();
  }
}

TaskThreadPool::TaskThreadPool() {
  for (int i = 0; i < count_; ++i) threads_.push_back(std::make_shared<work_thread>());
}

bool TaskThreadPool::Dispatch(std::function<void()> task) {
  size_t best = 0;
  size_t best_length = threads_[0]->QueueLength();
  for (size_t i = 1; i < threads_.size(); ++i) {
    const size_t length = threads_[i]->QueueLength();
    if (length < best_length) {
      best = i;
      best_length = length;
    }
  }
  return threads_[best]->Post(std::move(task)) != 0;
}

void TaskThreadPool::StopAll() {
  for (const auto& thread : threads_) thread->RequestStop();
  for (const auto& thread : threads_) thread->Join();
}

std::vector<size_t> TaskThreadPool::QueueLengths() {
  std::vector<size_t> lengths;
  for (const auto& thread : threads_) lengths.push_back(thread->QueueLength());
  return lengths;
}

namespace {

std::mutex g_pool_lock;
std::unique_ptr<TaskThreadPool> g_pool;  // guarded by g_pool_lock

}  // namespace

TaskThreadPool* CreateTaskThreadPool() {
  std::lock_guard lock(g_pool_lock);
  if (!g_pool) g_pool = std::make_unique<TaskThreadPool>();
  return g_pool.get();
}

TaskThreadPool* GetTaskThreadPool() {
  std::lock_guard lock(g_pool_lock);
  return g_pool.get();
}

bool PostTask(std::function<void()> task) {
  // Held while dispatching, so the pool cannot be freed under the post; dispatching only
  // queues and never waits for a task.
  std::lock_guard lock(g_pool_lock);
  if (!g_pool) return false;
  return g_pool->Dispatch(std::move(task));
}

void DestroyTaskThreadPool() {
  std::unique_ptr<TaskThreadPool> pool;
  {
    std::lock_guard lock(g_pool_lock);
    pool = std::move(g_pool);
  }
  // Joined outside the lock: a running task may still call PostTask.
  pool.reset();
}

}  // namespace foundation
