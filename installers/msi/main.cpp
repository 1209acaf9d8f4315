// Tarrow: installs a game delivered as a Windows Installer package.
#include <glog/logging.h>

#include "installers/common/command_args.h"
#include "installers/msi/msi_game_window.h"

int main(int, char** argv) {
  FLAGS_logtostderr = true;
  google::InitGoogleLogging(argv[0]);
  return installers::msi::RunTarrow(installers::GetCommandLineArgs());
}
