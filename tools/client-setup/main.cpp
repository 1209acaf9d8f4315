// A stand-in client installer for tests: appends one line to <root>/client-setup.log with
// its working folder and arguments, and ends.
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
  const char* root = std::getenv("PARVOLO_ROOT");
  if (root == nullptr) return 1;
  char folder[PATH_MAX] = {};
  if (getcwd(folder, sizeof folder) == nullptr) folder[0] = '\0';
  std::ofstream log(std::string(root) + "/client-setup.log", std::ios::app);
  log << "ran in " << folder << " with " << (argc - 1) << " arguments";
  for (int i = 1; i < argc; ++i) log << " [" << argv[i] << "]";
  log << "\n";
  return log ? 0 : 1;
}
