// Test entry: every test program runs with its own temporary PARVOLO_ROOT (and the desktop's
// data and configuration folders inside it), so nothing a test does touches the real home;
// the folder is removed when the program ends.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  std::string pattern = (fs::temp_directory_path() / "parvolo-test-XXXXXX").string();
  const char* root = mkdtemp(pattern.data());
  if (root == nullptr) return 2;
  setenv("PARVOLO_ROOT", root, 1);
  setenv("XDG_RUNTIME_DIR", root, 1);
  setenv("XDG_DATA_HOME", (fs::path(root) / "xdg-data").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (fs::path(root) / "xdg-config").c_str(), 1);
  testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  std::error_code ignored;
  fs::remove_all(root, ignored);
  return result;
}
