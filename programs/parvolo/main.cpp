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

void CloseOnTerminationSignals(win::DWORD main_thread) {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  std::thread([signals, main_thread] {
    int received = 0;
    while (sigwait(&signals, &received) == 0) win::PostThreadMessageW(main_thread, win::WM_CLOSE, 0, 0);
  }).detach();
}

}  // namespace

int main() {
  CloseOnTerminationSignals(win::GetCurrentThreadId());
  const std::vector<std::wstring> arguments = win::ProcessArguments();
  const std::wstring command_line = foundation::ArgumentsToCommandLine(arguments.data(), arguments.size());
  return parvolo::wWinMain(win::GetModuleHandleW(nullptr), nullptr, command_line.c_str(),
                           win::SW_SHOWNORMAL);
}
