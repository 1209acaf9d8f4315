// Where the script extension is loaded from: beside the program, and the build's folder only
// for a program of that build.
#include "browser/script_extension.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/scoped_root.h"

namespace browser {
namespace {

namespace fs = std::filesystem;

TEST(ScriptExtensionFolder, BesideTheProgramFirstTheBuildOnlyForItsOwnPrograms) {
  test_support::ScopedRoot root;
  // The build's extensions sit at build/web-extensions; the development program lies inside build,
  // the installed one outside it.
  const fs::path build = root.path() / "build";
  const fs::path build_extensions = build / "web-extensions";
  const fs::path installed = root.path() / "opt" / "parvolo";
  const fs::path development = build / "programs" / "parvolo";
  for (const fs::path& folder : {build_extensions, installed, development}) fs::create_directories(folder);
  // Reaching the development program through this link must still count as inside build, so links
  // are resolved before comparing.
  fs::create_directory_symlink(build, root.path() / "link to build");

  EXPECT_EQ(ChooseExtensionFolder(development, build_extensions), build_extensions);
  EXPECT_EQ(ChooseExtensionFolder(installed, build_extensions), fs::path());  // never the build's
  EXPECT_EQ(ChooseExtensionFolder(root.path() / "link to build" / "programs" / "parvolo", build_extensions),
            build_extensions);
  // A sibling whose name merely starts with the build folder's name is not inside it.
  EXPECT_EQ(ChooseExtensionFolder(root.path() / "buildother", build_extensions), fs::path());
  // An empty build folder never matches any program.
  EXPECT_EQ(ChooseExtensionFolder(installed, fs::path()), fs::path());
  // A web-extensions folder beside the program is chosen first, for installed and development
  // programs alike.
  fs::create_directories(installed / "web-extensions");
  EXPECT_EQ(ChooseExtensionFolder(installed, build_extensions), installed / "web-extensions");
  fs::create_directories(development / "web-extensions");
  EXPECT_EQ(ChooseExtensionFolder(development, build_extensions), development / "web-extensions");
}

}  // namespace
}  // namespace browser
