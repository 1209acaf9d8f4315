// Per-thread message queues with the Win32 meanings. A thread gets its queue on its first
// call here or when it creates a window. While a thread waits (GetMessageW, WaitMessage,
// a modal loop, or its own send to another thread) it serves the messages sent to it.
#pragma once

#include "platform/win/window_types.h"

namespace win {

// The calling thread's id (the kernel's thread id).
DWORD GetCurrentThreadId();

// Queues a message for the window's thread; null `hwnd` posts to the calling thread.
// False for an invalid window. WM_COPYDATA (a pointer) cannot be posted.
bool PostMessageW(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
// False when the thread has no message queue.
bool PostThreadMessageW(DWORD thread_id, UINT message, WPARAM wparam, LPARAM lparam);
// Queues WM_QUIT for the calling thread: its GetMessageW then returns 0.
void PostQuitMessage(int exit_code);

// Calls the window procedure directly on the owner thread; from another thread the
// message is queued and the caller blocks until it is handled. 0 for an invalid or
// destroyed window.
LRESULT SendMessageW(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
// Like SendMessageW with a time-out in milliseconds. Returns 0 on time-out, for a hung
// receiver with SMTO_ABORTIFHUNG, or for an invalid window, else non-zero with the
// procedure's result in `*result`. SMTO_BLOCK: the caller serves no sent messages while
// it waits. A message not yet handled at the time-out is dropped.
LRESULT SendMessageTimeoutW(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam,
                            UINT flags, UINT timeout_ms, LRESULT* result);

// Waits for a posted message (serving sent ones meanwhile). Returns 0 for WM_QUIT, -1 for
// an invalid `hwnd` filter, else non-zero. A null `hwnd` takes messages of every window
// and thread messages; min == max == 0 takes every message number.
int GetMessageW(MSG* msg, HWND hwnd, UINT filter_min, UINT filter_max);
// Serves pending sent messages, then takes (PM_REMOVE) or looks at (PM_NOREMOVE) the next
// message without waiting. False when there is none.
bool PeekMessageW(MSG* msg, HWND hwnd, UINT filter_min, UINT filter_max, UINT remove);
// No keyboard here: nothing to translate.
bool TranslateMessage(const MSG* msg);
// Calls the procedure of the message's window (or the timer's callback). 0 when the window
// is not one of the calling thread's.
LRESULT DispatchMessageW(const MSG* msg);
// Waits until a message is available (serving sent ones meanwhile).
bool WaitMessage();

// Serves messages on the calling thread until EndModalLoop(hwnd) ends this loop; returns
// the result given there. Loops nest. A loop ended by WM_QUIT (which is posted again for
// the outer loop) or by the destruction of its window returns -1. -1 at once when `hwnd`
// is not a window of the calling thread.
LRESULT RunModalLoop(HWND hwnd);
// Ends the innermost running modal loop of the window (from any thread). False when none.
bool EndModalLoop(HWND hwnd, LRESULT result);

// A thread whose waits are served by another event loop (a display's). `wait` runs that
// loop once: it returns when `wake` was called (from any thread, at every new message or
// timer), after `timeout_ms` (-1: no limit), or earlier. `wake` must not block. Set for the
// calling thread; an empty hook restores the plain wait.
struct QueueWaitHook {
  std::function<void(int timeout_ms)> wait;
  std::function<void()> wake;
  explicit operator bool() const { return wait && wake; }
};
void SetQueueWaitHook(QueueWaitHook hook);

// A thread that has not looked at its queue for this long counts as hung (5000 ms).
void SetHungThreadTimeout(UINT timeout_ms);

}  // namespace win
