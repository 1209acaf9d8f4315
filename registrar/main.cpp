// The Kestrum program: no window; its log goes to standard error.
#include <glog/logging.h>

#include "registrar/win_main.h"

int main(int, char** argv) {
  FLAGS_logtostderr = true;
  google::InitGoogleLogging(argv[0]);
  const int code = registrar::wWinMain();
  google::ShutdownGoogleLogging();
  return code;
}
