// A pool of three long-lived worker threads for short jobs, so that the window thread never
// waits for them. One pool per process, reached through PostTask and GetTaskThreadPool.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace foundation {

// One worker thread with its own queue; the thread starts with the first task.
class work_thread {
 public:
  work_thread() = default;
  // Stops the thread (tasks still queued are dropped) and joins it.
  ~work_thread();
  work_thread(const work_thread&) = delete;
  work_thread& operator=(const work_thread&) = delete;

  // Appends a task and returns the queue length after adding it (the running task counts).
  // Returns 0 and drops the task once the thread has been stopped, or for an empty task.
  size_t Post(std::function<void()> task);
  // Sets stop, wakes the thread and joins it when it was started. The running task ends
  // first; queued tasks are not run.
  void Stop();
  // The two halves of Stop: set stop and wake; join when started.
  void RequestStop();
  void Join();
  // Waiting tasks plus the running one.
  size_t QueueLength();

 private:
  void Run();

  bool stop_ = false;
  std::list<std::function<void()>> queue_;  // the running task stays at the front
  std::mutex lock_;                         // guards stop_, queue_ and the start of thread_
  std::condition_variable wake_;
  std::unique_ptr<std::thread> thread_;
  std::mutex join_lock_;
};

class TaskThreadPool {
 public:
  TaskThreadPool();

  // Posts to the thread with the shortest queue (the first of equal ones). False when the
  // task was dropped (the pool has been stopped).
  bool Dispatch(std::function<void()> task);
  // Stops every thread: all are told to stop first, so that no thread starts a queued task
  // while another is being waited for; then each is joined after its running task.
  void StopAll();
  // The queue length of each thread, in order.
  std::vector<size_t> QueueLengths();

 private:
  int count_ = 3;
  std::vector<std::shared_ptr<work_thread>> threads_;
};

// Creates the process-wide pool when there is none; returns it.
TaskThreadPool* CreateTaskThreadPool();
// The process-wide pool; null before CreateTaskThreadPool and after DestroyTaskThreadPool.
TaskThreadPool* GetTaskThreadPool();
// Hands a task to the process-wide pool. Safe from any thread at any time: false (and the
// task dropped) when there is no pool or it has been stopped.
bool PostTask(std::function<void()> task);
// Frees the process-wide pool and its threads (stopping them if StopAll was not called) and
// clears the pointer. Posts made meanwhile are dropped.
void DestroyTaskThreadPool();

}  // namespace foundation
