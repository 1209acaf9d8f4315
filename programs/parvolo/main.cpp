// The Parvolo program. SIGINT and SIGTERM close the main window like its exit message.
#include <pthread.h>
#include <signal.h>

#include <string>
#include <thread>
#include <vector>

#include "foundation/single_instance.h"
#include "platform/win/command_line.h"
#include "platform/win/message_queue.h"
#include "programs/parvolo/win_main.h"

namespace {

pthread_t signal_watcher;

// A library thread that unblocks every signal (JavaScriptCore's) may be the one a termination
// signal is delivered to: it is handed on to the watcher, which waits for it.
void ForwardToWatcher(int signal_number) { pthread_kill(signal_watcher, signal_number); }

void CloseOnTerminationSignals(win::DWORD main_thread) {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  std::thread watcher([signals, main_thread] {
    int received = 0;
    while (sigwait(&signals, &received) == 0) win::PostThreadMessageW(main_thread, win::WM_CLOSE, 0, 0);
  });
  signal_watcher = watcher.native_handle();
  watcher.detach();
  struct sigaction forward {};
  forward.sa_handler = &ForwardToWatcher;
  sigemptyset(&forward.sa_mask);
  forward.sa_flags = SA_RESTART;
  sigaction(SIGINT, &forward, nullptr);
  sigaction(SIGTERM, &forward, nullptr);
}

}  // namespace

int main() {
  CloseOnTerminationSignals(win::GetCurrentThreadId());
  const std::vector<std::wstring> arguments = win::ProcessArguments();
  const std::wstring command_line = foundation::ArgumentsToCommandLine(arguments.data(), arguments.size());
  return parvolo::wWinMain(win::GetModuleHandleW(nullptr), nullptr, command_line.c_str(),
                           win::SW_SHOWNORMAL);
}
