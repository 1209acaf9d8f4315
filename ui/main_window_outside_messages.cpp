#include "ui/main_window_outside_messages.h"

#include <glog/logging.h>

#include <algorithm>
#include <array>

#include "foundation/main_window_messages.h"

namespace client_ui {
namespace {

constexpr std::array kFromOtherPrograms = {
    win::WM_COPYDATA,                // a second instance's command line
    win::WM_SHOWWINDOW,              // a second instance shows the running window
    win::WM_CLOSE,                   // the program is asked to end
    foundation::WM_INSTALLER_DONE,  // the installer programs' finish notice
};

}  // namespace

bool TakenFromOtherPrograms(win::UINT message) {
  return std::find(kFromOtherPrograms.begin(), kFromOtherPrograms.end(), message) != kFromOtherPrograms.end();
}

bool AcceptFromOtherProgram(win::UINT message) {
  if (TakenFromOtherPrograms(message)) return true;
  LOG(WARNING) << "main window: message " << message << " from another program refused";
  return false;
}

}  // namespace client_ui
