// One running client per user: the single-instance mutex, and a second instance that shows
// the running main window and hands it its command line.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

#include "platform/win/named_mutex.h"
#include "platform/win/window_types.h"

namespace foundation {

inline constexpr wchar_t kSingleInstanceMutexName[] = L"5856F237-CB2E-4571-BAAF-7001E4B3D075";
inline constexpr std::size_t kMutexNameCapacity = 260;
inline constexpr win::UINT kForwardTimeoutMs = 30000;
// How long at most a second instance waits for the running instance's main window while that
// instance is still starting (its start-up may be slow on a loaded machine).
inline constexpr std::chrono::milliseconds kMainWindowWait{std::chrono::minutes(10)};
// The environment variable that shortens that wait (milliseconds; tests set it).
inline constexpr char kMainWindowWaitVariable[] = "PARVOLO_MAIN_WINDOW_WAIT_MS";

// The wait for the running main window: kMainWindowWait, or the shorter one the environment
// variable gives (a whole number of milliseconds from 1; anything else is ignored).
std::chrono::milliseconds MainWindowWait(const char* setting);

// Copies the mutex name into a buffer of kMutexNameCapacity characters and returns it; with
// no buffer, sets the last error to ERROR_INVALID_PARAMETER and returns null.
wchar_t* GetSingleInstanceMutexName(wchar_t* buffer);

// Whether the mutex was open elsewhere already (ERROR_ALREADY_EXISTS or ERROR_ACCESS_DENIED).
// Any other failure counts as the first instance.
bool IsSecondInstance(const win::NamedMutex& mutex);

// Sends the command line to the window as WM_COPYDATA (wParam 0, dwData 0, the UTF-16 text
// with its NUL, cbData its size in bytes) with SMTO_ABORTIFHUNG and 30 s. False when the
// window did not take it (gone, hung or too slow).
bool ForwardCommandLine(win::HWND window, const std::wstring& command_line);

// The second instance's part: waits up to `window_wait` for the running main window, sends
// it WM_SHOWWINDOW and brings it to the foreground, then forwards a non-empty command line
// unless the Windows version is XP or unrecognised. `starting`, when given, tells whether the
// running instance still lives: the wait ends once it says no. False when no main window came
// within the wait or the window did not take the command line.
bool HandOverToRunningInstance(const std::wstring& command_line,
                               std::chrono::milliseconds window_wait = kMainWindowWait,
                               const std::function<bool()>& starting = {});

// The text of a forwarded command line: cbData / 2 UTF-16 units, cut at the first NUL.
std::wstring CopyDataToWString(const win::COPYDATASTRUCT& copy);

// The arguments after the program name as one command-line string, each quoted so that the
// Windows rules split it back unchanged.
std::wstring ArgumentsToCommandLine(const std::wstring* arguments, std::size_t count);

}  // namespace foundation
