// Test entry: every test program runs with its own temporary PARVOLO_ROOT (and the desktop's
// data and configuration folders inside it), so nothing a test does touches the real home;
// the folder is removed when the program ends.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// A process's command line, empty when it cannot be read (the process may end meanwhile:
// reading its file then fails).
std::string CommandLine(const std::filesystem::path& process_folder) {
  const int fd = open((process_folder / "cmdline").c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::string text;
  char buffer[4096];
  ssize_t n = 0;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
  close(fd);
  return text;
}

// The accessibility bus that GTK and the web engine start for a display outlives it: its
// launcher dies with the display and leaves the bus's daemon behind. The daemons whose
// address lies in this program's runtime folder are this program's, and end with it
// (SIGKILL: the launcher starts them with SIGTERM blocked).
void EndAccessibilityBusesOf(const std::filesystem::path& runtime_folder) {
  namespace fs = std::filesystem;
  const std::string marker = "unix:path=" + (runtime_folder / "at-spi").string() + "/";
  std::error_code error;
  for (fs::directory_iterator it("/proc", error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    if (CommandLine(it->path()).find(marker) != std::string::npos) kill(std::stoi(name), SIGKILL);
  }
}

}  // namespace

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  std::string pattern = (fs::temp_directory_path() / "parvolo-test-XXXXXX").string();
  const char* root = mkdtemp(pattern.data());
  if (root == nullptr) return 2;
  setenv("PARVOLO_ROOT", root, 1);
  setenv("XDG_RUNTIME_DIR", root, 1);
  setenv("XDG_DATA_HOME", (fs::path(root) / "xdg-data").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (fs::path(root) / "xdg-config").c_str(), 1);
  // The desktop folder (as xdg-user-dir finds it) lies in the root too, never the real one;
  // it is made by the tests that want one.
  fs::create_directories(fs::path(root) / "xdg-config");
  std::ofstream(fs::path(root) / "xdg-config" / "user-dirs.dirs")
      << "XDG_DESKTOP_DIR=\"" << (fs::path(root) / "xdg-desktop").string() << "\"\n";
  testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  EndAccessibilityBusesOf(root);
  std::error_code ignored;
  fs::remove_all(root, ignored);
  return result;
}
