// The update program ParvoloUpdate. It reads no command line.
#include "updater/update_app.h"

int main() {
  updater::CParvoloUpdateApp app;
  return app.InitInstance();
}
