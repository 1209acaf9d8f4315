/*
 * Checks how registration of the URL scheme is detected. IsUrlProtocolRegistered needs a non-empty
 * default value on the scheme key and an open command equal, letter case included, to the quoted
 * program path followed by a quoted %1. IsUrlSchemeInPlace also needs the desktop's default
 * handler for the scheme to be that program. Each case gets a fresh registry from ScopedRoot, and
 * the desktop cases point the XDG data and config folders into that same root.
 */
#include "foundation/url_protocol.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "foundation/text_conversions.h"
#include "platform/win/desktop_scheme.h"
#include "platform/win/paths.h"
#include "tests/support/registry_values.h"
#include "tests/support/scoped_root.h"
#include "tests/support/script_files.h"

namespace foundation {
namespace {

TEST(IsUrlProtocolRegisteredTest, NeedsTheSchemeAndTheExactOpenCommand) {
  const std::string program = "C:\\Program Files\\Parvolo\\Parvolo.exe";
  const struct {
    const wchar_t* scheme_default;  // null: key absent
    const wchar_t* command;         // null: key absent
    bool expected;
  } cases[] = {
      {L"URL:tesselclient Protocol", L"\"C:\\Program Files\\Parvolo\\Parvolo.exe\" \"%1\"", true},
      // The unquoted form of older registrations is rewritten.
      {L"URL:tesselclient Protocol", L"C:\\Program Files\\Parvolo\\Parvolo.exe %1", false},
      {L"URL:tesselclient Protocol", L"\"C:\\Program Files\\Parvolo\\Parvolo.exe\" %1", false},
      {L"URL:tesselclient Protocol", L"C:\\Program Files\\Parvolo\\Parvolo.exe", false},
      {L"URL:tesselclient Protocol", L"\"C:\\Other\\Parvolo.exe\" \"%1\"", false},
      {L"URL:tesselclient Protocol", L"\"c:\\program files\\parvolo\\parvolo.exe\" \"%1\"", false},
      {L"", L"\"C:\\Program Files\\Parvolo\\Parvolo.exe\" \"%1\"", false},  // empty default value
      {nullptr, nullptr, false},
      {L"URL:tesselclient Protocol", nullptr, false},
  };
  // The command text is printed on failure, since it is what tells most cases apart.
  for (const auto& c : cases) {
    test_support::ScopedRoot root;  // a fresh registry for each case
    if (c.scheme_default != nullptr)
      test_support::SetRegistryString(win::HKEY_CLASSES_ROOT, L"tesselclient", L"", c.scheme_default);
    if (c.command != nullptr)
      test_support::SetRegistryString(win::HKEY_CLASSES_ROOT, L"tesselclient\\shell\\open\\command", L"",
                                 c.command);
    // The match is exact: a lowercased path, another folder, an unquoted or missing %1 all count
    // as not registered.
    EXPECT_EQ(IsUrlProtocolRegistered(kUrlScheme, program), c.expected)
        << (c.command != nullptr ? WideToUtf8(c.command) : "(none)");
  }
}

TEST(IsUrlProtocolRegisteredTest, OtherSchemesDoNotCount) {
  test_support::ScopedRoot root;
  // The key path here uses another letter case than in the first test, and the check still finds
  // it.
  test_support::SetRegistryString(win::HKEY_CLASSES_ROOT, L"otherclient", L"", L"URL:other");
  test_support::SetRegistryString(win::HKEY_CLASSES_ROOT, L"otherclient\\Shell\\Open\\Command", L"", L"\"C:\\P.exe\" \"%1\"");
  // A correct registration of another scheme does not satisfy the one asked for.
  EXPECT_FALSE(IsUrlProtocolRegistered(kUrlScheme, "C:\\P.exe"));
  EXPECT_TRUE(IsUrlProtocolRegistered("otherclient", "C:\\P.exe"));
}

}  // namespace
}  // namespace foundation

namespace foundation {
namespace {

// The registry's registration and the desktop's default handler must both name the program.
TEST(IsUrlSchemeInPlaceTest, NeedsTheRegistryAndTheDesktop) {
  const struct {
    bool registry;
    bool desktop;
  } cases[] = {{true, true}, {true, false}, {false, true}, {false, false}};
  for (const auto& c : cases) {
    test_support::ScopedRoot root;
    // The XDG folders point inside the scoped root, so the desktop handler is written and read
    // there rather than in the user's own settings.
    setenv("XDG_DATA_HOME", (root.path() / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root.path() / "config").c_str(), 1);
    // Unset so the lookup does not depend on the desktop the test happens to run under.
    unsetenv("XDG_CURRENT_DESKTOP");
    const std::filesystem::path program = *win::ToHostPath(L"C:\\Box\\Parvolo");
    std::filesystem::create_directories(program.parent_path());
    // A real executable file, mode 0755, at the program's host path for the desktop registration
    // to name.
    test_support::WriteFile(program, "#!/bin/sh\n", 0755);
    if (c.registry) {
      test_support::SetRegistryString(win::HKEY_CLASSES_ROOT, L"tesselclient", L"", L"URL:tesselclient protocol");
      test_support::SetRegistryString(win::HKEY_CLASSES_ROOT, L"tesselclient\\Shell\\Open\\Command", L"",
                                      L"\"C:\\Box\\Parvolo\" \"%1\"");
    }
    if (c.desktop) {
      std::string failure;
      ASSERT_TRUE(win::RegisterDesktopSchemeHandler(kUrlScheme, program, &failure)) << failure;
    }
    // True only in the case where both are set; either half alone is not enough.
    EXPECT_EQ(IsUrlSchemeInPlace(kUrlScheme, "C:\\Box\\Parvolo"), c.registry && c.desktop)
        << c.registry << c.desktop;
  }
}

}  // namespace
}  // namespace foundation
