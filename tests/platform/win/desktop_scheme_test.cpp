/*
 * Tests registering a program as the handler of a URL scheme on the desktop. It covers the Exec
 * line built from a program path, the applications folder taken from XDG_DATA_HOME, and a full
 * pass through desktop-file-validate and gio open. It also checks whether the program is the
 * scheme's current handler. Each test points the XDG variables at a scoped temporary root, so
 * every entry and list it writes lands there. IsDesktopSchemeHandler needs both the entry naming
 * the program and a default list that picks that entry.
 */
#include "platform/win/desktop_scheme.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/scoped_root.h"
#include "tests/support/script_files.h"
#include "tests/support/wait_until.h"

namespace win {
namespace {

namespace fs = std::filesystem;

TEST(DesktopExecLineTest, QuotesThePathByTheDesktopEntryRules) {
  const struct {
    const char* program;
    const char* expected;
  } cases[] = {
      {"/opt/parvolo/Parvolo", R"(/opt/parvolo/Parvolo %u)"},
      {"/opt/x-1.0_b+c,d=e@f/P", R"(/opt/x-1.0_b+c,d=e@f/P %u)"},
      {"/home/a b/Parvolo Box/Parvolo", R"("/home/a b/Parvolo Box/Parvolo" %u)"},
      {"/x/100%/P", R"(/bin/sh -c "exec \\"\\$0\\" \\"\\$@\\"" "/x/100%%/P" %u)"},
      {"/x/a;b/P", R"("/x/a;b/P" %u)"},
      {"/x/$HOME/P", R"("/x/\\$HOME/P" %u)"},
      {"/x/\"q\"/P", R"("/x/\\"q\\"/P" %u)"},
      {"/x/`id`/P", R"("/x/\\`id\\`/P" %u)"},
      {"/x/back\\slash/P", R"("/x/back\\\\slash/P" %u)"},
  };
  for (const auto& c : cases) EXPECT_EQ(DesktopExecLine(c.program), c.expected) << c.program;
}

TEST(UserApplicationsFolderTest, FollowsXdgDataHome) {
  test_support::ScopedRoot root;
  // Only XDG_DATA_HOME is set; the applications folder is expected directly beneath it.
  setenv("XDG_DATA_HOME", (root.path() / "data").c_str(), 1);
  EXPECT_EQ(UserApplicationsFolder(), root.path() / "data" / "applications");
}

// A desktop's own launcher (gio) opens the link with the registered program, which records
// its arguments: the URL arrives as one argument whatever the program's folder is called, and
// the entry passes the desktop's own check.
TEST(RegisterDesktopSchemeHandlerTest, TheDesktopsLauncherPassesTheUrlAsOneArgument) {
  // Folder names with spaces, shell specials, a backslash, and % forms including the field codes
  // %u, %f and %%. None of these may be expanded or split by the launcher.
  const char* folders[] = {"plain", "Program Files/Parvolo Box", "odd $HOME `x` \"q\" (1) \\ folder",
                           "100%", "100% sure %u %f %% it's", "%%", "a=b %"};
  for (const char* folder : folders) {
    test_support::ScopedRoot root;
    setenv("XDG_DATA_HOME", (root.path() / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root.path() / "config").c_str(), 1);
    // Unsetting XDG_CURRENT_DESKTOP means no desktop-specific list takes part in choosing the
    // handler.
    unsetenv("XDG_CURRENT_DESKTOP");
    const fs::path program = root.path() / folder / "Parvolo";
    const fs::path record = root.path() / "arguments.txt";
    fs::create_directories(program.parent_path());
    // The script records $0 in the .self file, and the argument count followed by each argument on
    // its own line in the record file.
    test_support::WriteScript(program, "printf '%s\\n' \"$0\" > '" + record.string() + ".self'\n"
                                       "printf '%s\\n' \"$#\" \"$@\" > '" + record.string() + "'\n");
    std::string failure;
    ASSERT_TRUE(RegisterDesktopSchemeHandler("tesselclient", program, &failure)) << failure;
    EXPECT_TRUE(IsDesktopSchemeHandler("tesselclient", program));
    const fs::path entry = UserApplicationsFolder() / SchemeDesktopEntryName("tesselclient");
    // desktop-file-validate exits with 0 only when the entry passes its checks.
    EXPECT_EQ(std::system(("desktop-file-validate '" + entry.string() + "'").c_str()), 0) << folder;

    const std::string url = "tesselclient://rungame/?id=20001&note=a b";
    ASSERT_EQ(std::system(("gio open '" + url + "'").c_str()), 0) << folder;
    // gio open returns before the program has run, so the test waits for the record to appear.
    ASSERT_TRUE(test_support::WaitForFile(record)) << folder;
    // The record starts with the count line "1\n" at offsets 0 and 1. A newline at offset 2 or
    // later therefore means the URL line has been written in full.
    ASSERT_TRUE(test_support::WaitUntil([&] { return test_support::ReadFile(record).find('\n', 2) != std::string::npos; }));
    // One argument holding the whole URL, the space and the & included, shows that no quoting
    // split or changed it.
    EXPECT_EQ(test_support::ReadFile(record), "1\n" + url + "\n") << folder;
    // $0 equal to the program's path shows that the program itself was started, whatever its
    // folder is called.
    EXPECT_EQ(test_support::ReadFile(record.string() + ".self"), program.string() + "\n") << folder;
  }
}

TEST(IsDesktopSchemeHandlerTest, NeedsOurEntryAndTheDefault) {
  test_support::ScopedRoot root;
  setenv("XDG_DATA_HOME", (root.path() / "data").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (root.path() / "config").c_str(), 1);
  setenv("XDG_CURRENT_DESKTOP", "Test:Other", 1);
  const fs::path program = "/opt/p/Parvolo";
  const fs::path entry = root.path() / "data" / "applications" / "parvolo-tesselclient.desktop";
  const fs::path list = root.path() / "config" / "mimeapps.list";
  const fs::path desktop_list = root.path() / "config" / "test-mimeapps.list";
  // The default naming our entry ends with ';', as in list form. The other default names another
  // entry.
  const std::string ours = "[Default Applications]\nx-scheme-handler/tesselclient=parvolo-tesselclient.desktop;\n";
  const std::string others = "[Default Applications]\nx-scheme-handler/tesselclient=other.desktop\n";
  const struct {
    const char* name;
    const char* entry;  // null: no entry; "ours": the entry for the program
    const std::string* list;
    const std::string* desktop_list;
    bool expected;
  } cases[] = {
      {"entry and default", "ours", &ours, nullptr, true},
      {"no entry", nullptr, &ours, nullptr, false},
      {"entry of another program", "other", &ours, nullptr, false},
      {"another default", "ours", &others, nullptr, false},
      {"no default", "ours", nullptr, nullptr, false},
      {"the desktop's own list first", "ours", &ours, &others, false},
      {"the desktop's own list names ours", "ours", &others, &ours, true},
  };
  for (const auto& c : cases) {
    // Both trees are removed and made again, so no entry or list from an earlier case stays
    // behind.
    fs::remove_all(root.path() / "data");
    fs::remove_all(root.path() / "config");
    fs::create_directories(entry.parent_path());
    fs::create_directories(list.parent_path());
    if (c.entry != nullptr) {
      // An "other" entry is written for a different program path, so an entry exists but does not
      // name this program.
      test_support::WriteFile(entry, SchemeDesktopEntry("tesselclient", std::string(c.entry) == "ours" ? program : "/opt/q/P"));
    }
    if (c.list != nullptr) test_support::WriteFile(list, *c.list);
    if (c.desktop_list != nullptr) test_support::WriteFile(desktop_list, *c.desktop_list);
    EXPECT_EQ(IsDesktopSchemeHandler("tesselclient", program), c.expected) << c.name;
  }
  // Unset again so later tests do not read the desktop-specific list.
  unsetenv("XDG_CURRENT_DESKTOP");
}

}  // namespace
}  // namespace win
