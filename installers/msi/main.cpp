// Tarrow: installs a game delivered as a Windows Installer package.
#include <glog/logging.h>

#include "installers/common/command_args.h"
#include "installers/msi/msi_game_window.h"
#include "platform/ui/native_host.h"

int main(int, char** argv) {
  FLAGS_logtostderr = true;
  google::InitGoogleLogging(argv[0]);
  // With a display its window and boxes appear on screen; without one, boxes are answered in the log.
  ui::StartNativeHost();
  return installers::msi::RunTarrow(installers::GetCommandLineArgs());
}
