/*
 * Lets a second client launch defer to the running one. It names the mutex and classifies the
 * mutex's open result, then polls for the main window by class name. Once found, it raises the
 * window and passes the command line as WM_COPYDATA, which the receiving side turns back into text
 * with CopyDataToWString. ArgumentsToCommandLine rebuilds one line from separate arguments before
 * it is forwarded.
 */
#include "foundation/single_instance.h"

#include <cstring>
#include <cwchar>
#include <thread>

#include "foundation/main_window_messages.h"
#include "foundation/system_info.h"
#include "foundation/utf16_text.h"
#include "foundation/wait_setting.h"
#include "platform/win/command_line.h"
#include "platform/win/last_error.h"
#include "platform/win/message_queue.h"
#include "platform/win/window_manager.h"

namespace foundation {

wchar_t* GetSingleInstanceMutexName(wchar_t* buffer) {
  if (buffer == nullptr) {
    win::SetLastError(win::ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Copies at most kMutexNameCapacity - 1 characters; the explicit terminator covers a name that
  // fills the buffer, where wcsncpy writes none.
  std::wcsncpy(buffer, kSingleInstanceMutexName, kMutexNameCapacity - 1);
  buffer[kMutexNameCapacity - 1] = L'\0';
  return buffer;
}

bool IsSecondInstance(const win::NamedMutex& mutex) {
  return mutex.last_error() == win::ERROR_ALREADY_EXISTS ||
         mutex.last_error() == win::ERROR_ACCESS_DENIED;
}

std::chrono::milliseconds MainWindowWait(const char* setting) { return ShortenedWait(setting, kMainWindowWait); }

bool ForwardCommandLine(win::HWND window, const std::wstring& command_line) {
  std::u16string units = WideToUtf16(command_line);
  // The NUL travels as part of the data, so cbData counts it: "ab" gives 3 units, 6 bytes.
  units.push_back(u'\0');
  win::COPYDATASTRUCT copy;
  copy.dwData = 0;
  copy.cbData = static_cast<win::DWORD>(units.size() * sizeof(char16_t));
  copy.lpData = units.data();
  win::LRESULT ignored = 0;
  return win::SendMessageTimeoutW(window, win::WM_COPYDATA, 0, reinterpret_cast<win::LPARAM>(&copy),
                                  win::SMTO_ABORTIFHUNG, kForwardTimeoutMs, &ignored) != 0;
}

bool HandOverToRunningInstance(const std::wstring& command_line, std::chrono::milliseconds window_wait,
                               const std::function<bool()>& starting) {
  // Looks again every 100 ms until the deadline, so the full 10-minute wait is about 6000 looks.
  constexpr std::chrono::milliseconds kLookAgain{100};
  const auto deadline = std::chrono::steady_clock::now() + window_wait;
  win::HWND window = win::FindWindowW(kMainWindowClassName, nullptr);
  while (window == nullptr && std::chrono::steady_clock::now() < deadline) {
    // Its window can no longer come; a last look, as it may have come just before.
    if (starting && !starting()) {
      window = win::FindWindowW(kMainWindowClassName, nullptr);
      break;
    }
    std::this_thread::sleep_for(kLookAgain);
    window = win::FindWindowW(kMainWindowClassName, nullptr);
  }
  if (window == nullptr) return false;
  win::SendMessageW(window, win::WM_SHOWWINDOW, 1, 0);
  win::SetForegroundWindow(window);
  // When the version index is 1 or less, or the line is empty, only the show and foreground steps
  // run and the result is true.
  if (GetWindowsVersionIndex() > 1 && !command_line.empty()) return ForwardCommandLine(window, command_line);
  return true;
}

std::wstring CopyDataToWString(const win::COPYDATASTRUCT& copy) {
  if (copy.lpData == nullptr) return {};
  // An odd cbData loses its last byte: 7 bytes copy 3 units.
  std::u16string units(copy.cbData / sizeof(char16_t), u'\0');
  std::memcpy(units.data(), copy.lpData, units.size() * sizeof(char16_t));
  return Utf16ToWide(units.data(), units.size());
}

std::wstring ArgumentsToCommandLine(const std::wstring* arguments, std::size_t count) {
  std::wstring line;
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) line.push_back(L' ');
    line += win::QuoteArgument(arguments[i]);
  }
  return line;
}

}  // namespace foundation
