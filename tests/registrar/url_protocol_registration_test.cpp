/*
 * Tests the registrar's URL scheme functions inside a test root. RegisterUrlProtocol writes the
 * scheme's values under HKEY_CLASSES_ROOT and skips the write when they are already right.
 * RegisterDesktopHandler writes a desktop entry and makes it xdg-mime's default handler for the
 * scheme. DesktopRoot points the desktop's folders into the root, and LogLines collects the log
 * lines a failing call leaves, which the tests search for one expected line.
 */
#include "registrar/url_protocol_registration.h"

#include <glog/logging.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/registry_helpers.h"
#include "foundation/text_conversions.h"
#include "foundation/url_protocol.h"
#include "platform/win/desktop_scheme.h"
#include "platform/win/paths.h"
#include "platform/win/process.h"
#include "tests/support/registry_values.h"
#include "tests/support/scoped_root.h"
#include "tests/support/script_files.h"

namespace registrar {
namespace {

namespace fs = std::filesystem;

// Collects the log lines of one test.
class LogLines : public google::LogSink {
 public:
  // Adding the sink here and removing it in the destructor limits the collection to lines logged
  // while the object lives, so tests create it just before the call they check.
  LogLines() { google::AddLogSink(this); }
  ~LogLines() override { google::RemoveLogSink(this); }
  void send(google::LogSeverity, const char*, const char*, int, const struct ::tm*, const char* message,
            size_t length) override {
    // The lock keeps a send from another logging thread from changing lines_ while All reads it.
    std::lock_guard guard(lock_);
    lines_.emplace_back(message, length);
  }
  // Ends every line with a newline, so a search for one message cannot match across two lines by
  // accident.
  std::string All() {
    std::lock_guard guard(lock_);
    std::string text;
    for (const auto& line : lines_) text += line + "\n";
    return text;
  }

 private:
  std::mutex lock_;
  std::vector<std::string> lines_;
};

// A test root with the desktop's folders inside it.
class DesktopRoot {
 public:
  // root_ is built before this body runs, so its path already exists. Pointing XDG_DATA_HOME and
  // XDG_CONFIG_HOME into it keeps the desktop entry, mimeapps.list and the desktop database inside
  // the root, and XDG_CURRENT_DESKTOP is cleared so no desktop is named.
  DesktopRoot() {
    setenv("XDG_DATA_HOME", (root_.path() / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root_.path() / "config").c_str(), 1);
    unsetenv("XDG_CURRENT_DESKTOP");
  }
  const fs::path& path() const { return root_.path(); }

 private:
  test_support::ScopedRoot root_;
};

// An empty name reads the key's default value, as the checks of the scheme description do.
std::string Value(const std::string& key, const std::string& name) {
  return foundation::ReadRegStringA(win::HKEY_CLASSES_ROOT, key, name);
}

// The folder holds blanks, so the registered command has to quote the program path.
constexpr char kProgram[] = "C:\\Program Files\\Parvolo Box\\Parvolo.exe";

TEST(MakeProtocolDescriptionTest, NamesTheScheme) {
  EXPECT_EQ(MakeProtocolDescription("tesselclient"), "URL:tesselclient protocol");
  // A percent sign in the scheme passes through unchanged and is not treated as a format.
  EXPECT_EQ(MakeProtocolDescription("a%sb"), "URL:a%sb protocol");
}

TEST(RegisterUrlProtocolTest, WritesTheFourValuesWithTheQuotedCommand) {
  DesktopRoot root;
  ASSERT_TRUE(RegisterUrlProtocol("tesselclient", kProgram));
  EXPECT_EQ(Value("tesselclient", ""), "URL:tesselclient protocol");
  // The "URL Protocol" value holds a single blank.
  EXPECT_EQ(Value("tesselclient", "URL Protocol"), " ");
  // The icon value is the program's file name alone, without its folder.
  EXPECT_EQ(Value("tesselclient\\DefaultIcon", ""), "Parvolo.exe");
  EXPECT_EQ(Value("tesselclient\\Shell\\Open\\Command", ""),
            "\"C:\\Program Files\\Parvolo Box\\Parvolo.exe\" \"%1\"");
  EXPECT_TRUE(foundation::IsUrlProtocolRegistered("tesselclient", kProgram));
}

TEST(RegisterUrlProtocolTest, WritesOnlyWhenTheRegistrationIsNotInPlace) {
  const std::wstring right_command = L"\"C:\\Program Files\\Parvolo Box\\Parvolo.exe\" \"%1\"";
  const struct {
    const char* name;
    const wchar_t* scheme_default;
    const wchar_t* command;
    // Before each call the icon is set to Other.ico, so the icon shows whether anything was
    // written. It stays Other.ico only when description and command already match. It becomes
    // Parvolo.exe even when the command differs only in letter case or lacks its quotes.
    bool rewritten;  // false: nothing is written, so the odd icon stays
  } cases[] = {
      {"in place", L"URL:tesselclient protocol", right_command.c_str(), false},
      {"empty scheme value", L"", right_command.c_str(), true},
      {"command in other letter case", L"URL:tesselclient protocol",
       L"\"c:\\program files\\parvolo box\\parvolo.exe\" \"%1\"", true},
      {"unquoted command", L"URL:tesselclient protocol", L"C:\\Program Files\\Parvolo Box\\Parvolo.exe %1", true},
      {"other program", L"URL:tesselclient protocol", L"\"C:\\Other\\Parvolo.exe\" \"%1\"", true},
  };
  for (const auto& c : cases) {
    DesktopRoot root;
    test_support::SetRegistryString(win::HKEY_CLASSES_ROOT, L"tesselclient", L"", c.scheme_default);
    test_support::SetRegistryString(win::HKEY_CLASSES_ROOT, L"tesselclient\\Shell\\Open\\Command", L"", c.command);
    test_support::SetRegistryString(win::HKEY_CLASSES_ROOT, L"tesselclient\\DefaultIcon", L"", L"Other.ico");
    ASSERT_TRUE(RegisterUrlProtocol("tesselclient", kProgram)) << c.name;
    EXPECT_EQ(Value("tesselclient\\DefaultIcon", ""), c.rewritten ? "Parvolo.exe" : "Other.ico") << c.name;
    // Whatever the starting state, the description and the registration check come out right after
    // the call.
    EXPECT_EQ(Value("tesselclient", ""), "URL:tesselclient protocol") << c.name;
    EXPECT_TRUE(foundation::IsUrlProtocolRegistered("tesselclient", kProgram)) << c.name;
  }
}

TEST(RegisterUrlProtocolTest, AnUnwritableRegistryFailsWithOneLogLine) {
  DesktopRoot root;
  fs::create_directories(root.path() / "registry" / "HKCR.db");  // no database can be opened there
  LogLines log;
  // The call reports failure and logs the key it could not write.
  EXPECT_FALSE(RegisterUrlProtocol("tesselclient", kProgram));
  EXPECT_NE(log.All().find("the URL scheme could not be registered: HKEY_CLASSES_ROOT\\tesselclient"),
            std::string::npos)
      << log.All();
}

// A program file on drive C whose folder holds blanks.
std::string MakeProgram(const std::string& folder) {
  // The folder maps to a host path, where the script is written as Parvolo without .exe, while the
  // returned Windows path names Parvolo.exe.
  const fs::path host = *win::ToHostPath(foundation::AnsiToWide(folder));
  fs::create_directories(host);
  test_support::WriteScript(host / "Parvolo", "exit 0\n");
  return folder + "\\Parvolo.exe";
}

std::string QueryDefault() {
  const fs::path out = fs::path(std::getenv("PARVOLO_ROOT")) / "query.out";
  const std::string command = "xdg-mime query default x-scheme-handler/tesselclient > '" + out.string() + "'";
  if (std::system(command.c_str()) != 0) return "(failed)";
  std::string text = test_support::ReadFile(out);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

TEST(RegisterDesktopHandlerTest, MakesOurEntryTheSchemesDefaultHandler) {
  DesktopRoot root;
  const std::string program = MakeProgram("C:\\Program Files\\Parvolo Box");
  // The entry's Exec line names the host path without .exe, so the test works out that path
  // itself.
  const fs::path host = *win::ToHostPath(L"C:\\Program Files\\Parvolo Box\\Parvolo");
  // Before registration the handler check is false, so the later true comes from the call.
  EXPECT_FALSE(win::IsDesktopSchemeHandler("tesselclient", host));
  ASSERT_TRUE(RegisterDesktopHandler("tesselclient", program));
  EXPECT_EQ(QueryDefault(), "parvolo-tesselclient.desktop");
  const std::string entry =
      test_support::ReadFile(root.path() / "data" / "applications" / "parvolo-tesselclient.desktop");
  EXPECT_NE(entry.find("\nExec=\"" + host.string() + "\" %u\n"), std::string::npos) << entry;  // blanks: quoted
  EXPECT_NE(entry.find("\nMimeType=x-scheme-handler/tesselclient;\n"), std::string::npos) << entry;
  EXPECT_TRUE(win::IsDesktopSchemeHandler("tesselclient", host));
  EXPECT_TRUE(fs::exists(root.path() / "data" / "applications" / "mimeinfo.cache"));  // desktop database
  // Another program's path is not ours.
  EXPECT_FALSE(win::IsDesktopSchemeHandler("tesselclient", host.parent_path() / "Other"));
}

TEST(RegisterDesktopHandlerTest, AnotherDefaultHandlerIsReplaced) {
  DesktopRoot root;
  const std::string program = MakeProgram("C:\\Parvolo");
  fs::create_directories(root.path() / "data" / "applications");
  test_support::WriteFile(root.path() / "data" / "applications" / "other.desktop",
                          "[Desktop Entry]\nType=Application\nName=Other\nExec=/bin/true %u\n"
                          "MimeType=x-scheme-handler/tesselclient;\n");
  // Another entry is made the default first, so the test shows that the registration replaces a
  // default rather than only filling an empty one.
  ASSERT_EQ(std::system("xdg-mime default other.desktop x-scheme-handler/tesselclient"), 0);
  EXPECT_EQ(QueryDefault(), "other.desktop");
  ASSERT_TRUE(RegisterDesktopHandler("tesselclient", program));
  EXPECT_EQ(QueryDefault(), "parvolo-tesselclient.desktop");
}

TEST(RegisterDesktopHandlerTest, FailuresEndInOneLogLine) {
  const struct {
    const char* name;
    // Each case spoils the root with its own function after the program is made. It then expects
    // false and a log line made of the shared prefix followed by the case's text.
    void (*spoil)(const fs::path& root);
    const char* expected;
  } cases[] = {
      {"applications folder is a file",
       [](const fs::path& root) { test_support::WriteFile(root / "data" / "applications", "x"); },
       "the desktop entry"},
      {"mimeapps.list cannot be replaced",
       [](const fs::path& root) { test_support::WriteFile(root / "config", "x"); },
       "xdg-mime did not make the entry the default handler"},
      {"no program", [](const fs::path&) {}, "no program at"},
  };
  for (const auto& c : cases) {
    DesktopRoot root;
    // The data folder is created first, so the first case can put a plain file where the
    // applications folder would go.
    fs::create_directories(root.path() / "data");
    // The "no program" case names a path where nothing was created, so the registrar finds no
    // program. The other cases use a real script.
    const std::string program = std::string(c.name) == "no program" ? "C:\\Nowhere\\Parvolo.exe" : MakeProgram("C:\\Parvolo");
    c.spoil(root.path());
    // Collecting starts only after setup, so only the lines of the call under test are searched.
    LogLines log;
    EXPECT_FALSE(RegisterDesktopHandler("tesselclient", program)) << c.name;
    EXPECT_NE(log.All().find(std::string("the URL scheme was not given to the desktop: ") + c.expected),
              std::string::npos)
        << c.name << "\n" << log.All();
  }
}

}  // namespace
}  // namespace registrar
