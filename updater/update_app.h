// The update program: its dialog run once, then the end.
#pragma once

namespace updater {

class CParvoloUpdateApp {
 public:
  // Runs the dialog until it ends; returns the program's exit code.
  int InitInstance();
};

}  // namespace updater
