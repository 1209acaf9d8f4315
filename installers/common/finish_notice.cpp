/*
 * Tells a running main window that an installer finished, by finding it through its window class
 * and posting WM_INSTALLER_DONE with the numeric game id.
 */
#include "installers/common/finish_notice.h"

#include <cstdlib>

#include "installers/common/installer_messages.h"
#include "platform/win/message_queue.h"
#include "platform/win/window_manager.h"

namespace installers {

// A text such as "  42abc" gives 42, and "abc" gives 0.
long GameIdOf(const std::string& argument) { return std::atol(argument.c_str()); }

bool PostInstallerDone(const std::string& game_id_argument) {
  const win::HWND main_window = win::FindWindowW(foundation::kMainWindowClassName, nullptr);
  if (main_window == nullptr) return false;
  return win::PostMessageW(main_window, WM_INSTALLER_DONE,
                           static_cast<win::WPARAM>(GameIdOf(game_id_argument)), 0);
}

}  // namespace installers
