// Internal state of the window-message layer: the process-wide tables of classes, windows
// and thread queues, and the operations the public functions are built from.
//
// Locking: Registry::mutex may be held while a queue's mutex is taken, never the other way
// round; no two queue mutexes are held at once; no lock is held while a procedure runs.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/win/message_queue.h"
#include "platform/win/message_timers.h"
#include "platform/win/window_types.h"

namespace win::detail {

class RemotePublisher;
struct ThreadQueue;

using SteadyTime = std::chrono::steady_clock::time_point;
using Deadline = std::optional<SteadyTime>;

// A message sent to another thread (or process) and its reply. The reply fields are
// guarded by the sender queue's mutex, so the sender waits on its own queue.
struct SentMessage {
  enum class State { kQueued, kRunning, kDone, kAbandoned };

  HWND hwnd = nullptr;
  UINT message = 0;
  WPARAM wparam = 0;
  LPARAM lparam = 0;
  std::vector<unsigned char> data;  // WM_COPYDATA: the receiver's own copy of the bytes
  COPYDATASTRUCT copy;
  std::shared_ptr<ThreadQueue> sender;
  // When set, runs on the window's thread instead of its procedure (a call carried out there).
  std::function<LRESULT()> task;

  State state = State::kQueued;
  bool delivered = false;
  LRESULT result = 0;
};

struct Timer {
  HWND hwnd = nullptr;
  UINT_PTR id = 0;
  std::chrono::milliseconds interval{0};
  MessageClock::time_point due;
  TIMERPROC callback = nullptr;
};

struct ModalFrame {
  HWND hwnd = nullptr;
  bool ended = false;
  LRESULT result = -1;
};

// Wakes the thread that waits on its queue. A thread whose waits run another event loop
// (SetQueueWaitHook) waits in that loop; the hook's wake call ends such a wait. Every call
// is made with the queue's mutex held, by the owner thread for the waits.
class QueueWake {
 public:
  void notify_all();
  void wait(std::unique_lock<std::mutex>& lock);
  std::cv_status wait_until(std::unique_lock<std::mutex>& lock, SteadyTime until);
  void SetHook(QueueWaitHook hook) { hook_ = std::move(hook); }

 private:
  std::condition_variable cv_;
  QueueWaitHook hook_;
};

struct ThreadQueue {
  explicit ThreadQueue(DWORD id) : thread_id(id) {}

  const DWORD thread_id;
  std::mutex mutex;
  QueueWake wake;
  // Guarded by mutex:
  std::deque<MSG> posted;
  std::deque<std::shared_ptr<SentMessage>> sent;
  std::vector<Timer> timers;
  std::vector<ModalFrame*> modal_frames;
  UINT_PTR next_thread_timer_id = 1;
  bool quit = false;
  int quit_code = 0;
  bool dead = false;
  int serving_waits = 0;  // > 0 while the thread waits and serves sent messages
  SteadyTime last_active = std::chrono::steady_clock::now();
};

struct WindowRecord {
  HWND hwnd = nullptr;
  std::wstring class_name;
  std::wstring window_name;
  HWND parent = nullptr;
  // A pop-up window: `parent` is its owner and it is a top-level window all the same.
  bool popup = false;
  std::shared_ptr<const WNDPROC> proc;
  std::shared_ptr<ThreadQueue> owner;
  // Guarded by Registry::mutex:
  LONG_PTR user_data = 0;
  bool visible = false;
  bool enabled = true;
  bool minimized = false;
  bool maximized = false;
  bool destroying = false;
  std::set<UINT> refused_from_other_processes;
  // When set, only the messages it allows come from other processes (called on the
  // listener thread).
  std::shared_ptr<const std::function<bool(UINT)>> other_process_filter;
  std::unique_ptr<RemotePublisher> publisher;
  // Guarded by owner->mutex: false once the window is gone; nothing is queued for it then.
  bool alive = true;
};

// A window of another process, found through its socket.
struct RemoteTarget {
  std::string socket_path;
  DWORD process_id = 0;
};

struct ClassRecord {
  std::wstring name;
  UINT style = 0;
  std::shared_ptr<const WNDPROC> proc;
};

class Registry {
 public:
  static Registry& Instance();

  // The calling thread's queue, created on first use.
  std::shared_ptr<ThreadQueue> CurrentQueue();
  std::shared_ptr<ThreadQueue> QueueOfThread(DWORD thread_id);
  std::vector<std::shared_ptr<ThreadQueue>> AllQueues();
  // Called when a thread with a queue ends: its windows go without messages.
  void OnThreadExit(const std::shared_ptr<ThreadQueue>& queue);

  std::shared_ptr<WindowRecord> FindWindowRecord(HWND hwnd);
  std::optional<RemoteTarget> FindRemote(HWND hwnd);
  HWND RemoteHandleFor(const RemoteTarget& target);

  std::shared_ptr<MessageClock> Clock();
  void SetClock(std::shared_ptr<MessageClock> clock);

  std::chrono::milliseconds HungTimeout();
  void SetHungTimeout(std::chrono::milliseconds timeout);

  std::mutex mutex;
  std::map<std::wstring, ClassRecord> classes;  // by folded name
  std::unordered_map<HWND, std::shared_ptr<WindowRecord>> windows;
  std::unordered_map<DWORD, std::weak_ptr<ThreadQueue>> queues;
  std::unordered_map<HWND, RemoteTarget> remotes;
  std::uintptr_t last_handle = 0x10000;
  ATOM last_atom = 0xC000;
  HWND foreground = nullptr;

  HWND NewHandle();  // under mutex

 private:
  Registry() = default;
  std::mutex clock_mutex_;
  std::shared_ptr<MessageClock> clock_;
  std::chrono::milliseconds hung_timeout_{5000};
};

// Case-folded class name, the key of class lookups.
std::wstring FoldName(const std::wstring& name);

// Whether a message number may travel to another process: only values cross.
bool MessageCrossesProcesses(UINT message);
// MessageCrossesProcesses, and the window has not refused the message from other processes.
bool WindowTakesFromOtherProcesses(HWND hwnd, UINT message);

// Calls the window's procedure when the window is a live window of the calling thread.
// `delivered` (optional) tells whether it ran.
LRESULT CallProcedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam,
                      bool* delivered = nullptr);

// Sends to a window (own thread, other thread or other process). True when the procedure
// ran; its result in `*result`. No deadline waits for as long as it takes.
bool SendToWindow(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, UINT flags,
                  Deadline deadline, LRESULT* result);

// Runs `task` on the window's owner thread, in turn with the messages sent to it: at once on
// that thread; from another, queued, and with `wait` the caller waits for it as a sender does
// (serving messages sent to it meanwhile). False when the window is gone before it ran; not
// waiting, true once it is queued.
bool RunOnWindowThread(HWND hwnd, std::function<LRESULT()> task, bool wait, LRESULT* result);

// Queues a message for a live local window; false when it is gone.
bool PostToWindow(const std::shared_ptr<WindowRecord>& window, const MSG& msg);
bool PostToQueue(const std::shared_ptr<ThreadQueue>& queue, const MSG& msg);

// Runs a message sent to the calling thread and replies.
void ServeSent(const std::shared_ptr<SentMessage>& sent);
// Finishes a sent message (the sender wakes); no-op for an abandoned one.
void CompleteSent(SentMessage& sent, bool delivered, LRESULT result);

// Waits on the calling thread's queue until `sent` is done, serving sent messages unless
// SMTO_BLOCK is in `flags`. On the deadline the message is abandoned. True when delivered.
bool WaitForReply(const std::shared_ptr<ThreadQueue>& self,
                  const std::shared_ptr<SentMessage>& sent, UINT flags, Deadline deadline,
                  LRESULT* result);

enum class FetchResult { kMessage, kQuit, kNone, kStopped };
// Takes the next message of the calling thread: sent ones are served first, then posted
// messages, WM_QUIT, and due timers. `stop` (guarded by the queue mutex) ends a wait.
FetchResult Fetch(MSG* msg, HWND filter_hwnd, UINT filter_min, UINT filter_max, bool remove,
                  bool wait, const bool* stop = nullptr);

bool IsHung(const std::shared_ptr<ThreadQueue>& queue);

// Drops the window's posted messages and timers and releases the senders waiting on it.
// Called on the owner's queue when the window goes.
void RetireWindow(const std::shared_ptr<WindowRecord>& window);

}  // namespace win::detail
