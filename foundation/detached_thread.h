// Threads nobody joins (a window's request, a mail, a backup): each runs its work under
// RunCaught, and the process waits for the ones still running when it exits (a bounded
// time) before the libraries they use (the log among them) are torn down.
#pragma once

#include <chrono>
#include <functional>

namespace foundation {

// Starts `work` on a thread of its own, named `what` in the log line of an exception.
void StartDetached(const char* what, std::function<void()> work);

// Threads started by StartDetached that have not ended yet.
int RunningDetachedThreads();

// Waits until every such thread has ended, at most `limit`; true when none runs. The exit
// of the process does this with a limit of three seconds.
bool WaitForDetachedThreads(std::chrono::milliseconds limit);

}  // namespace foundation
