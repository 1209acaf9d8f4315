// Caskel: installs a game delivered as a RAR archive.
#include <glog/logging.h>

#include "installers/common/command_args.h"
#include "installers/rar/unrar_game_window.h"

int main(int, char** argv) {
  FLAGS_logtostderr = true;
  google::InitGoogleLogging(argv[0]);
  return installers::rar::RunCaskel(installers::GetCommandLineArgs());
}
