// Caskel: installs a game delivered as a RAR archive.
#include <glog/logging.h>

#include "installers/common/command_args.h"
#include "installers/rar/unrar_game_window.h"
#include "platform/ui/native_host.h"

int main(int, char** argv) {
  FLAGS_logtostderr = true;
  google::InitGoogleLogging(argv[0]);
  // With a display its window appears on screen.
  ui::StartNativeHost();
  return installers::rar::RunCaskel(installers::GetCommandLineArgs());
}
