// Where the local error page is found: beside the program, and the build's copy only for a
// program of that build; its address carries the failed address, and the page is no trusted
// local page.
#include "browser/local_error_page.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <glib.h>

#include "browser/page_trust.h"
#include "tests/support/scoped_root.h"

namespace browser {
namespace {

namespace fs = std::filesystem;

void Touch(const fs::path& file) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << "<html></html>";
}

TEST(LocalErrorPage, BesideTheProgramFirstTheBuildsCopyOnlyForItsOwnPrograms) {
  test_support::ScopedRoot root;
  const fs::path build = root.path() / "build";
  const fs::path installed = root.path() / "opt" / "parvolo";
  const fs::path development = build / "programs" / "parvolo";
  for (const fs::path& folder : {installed, development}) fs::create_directories(folder);

  EXPECT_EQ(ChooseLocalErrorPage(development, build), fs::path());  // the build has none yet
  Touch(build / "HTML" / "404.html");
  EXPECT_EQ(ChooseLocalErrorPage(development, build), build / "HTML" / "404.html");
  EXPECT_EQ(ChooseLocalErrorPage(installed, build), fs::path());  // never the build's
  EXPECT_EQ(ChooseLocalErrorPage(root.path() / "buildother", build), fs::path());
  EXPECT_EQ(ChooseLocalErrorPage(installed, fs::path()), fs::path());
  fs::create_directories(installed / "HTML" / "404.html");  // a folder is no page
  EXPECT_EQ(ChooseLocalErrorPage(installed, build), fs::path());
  Touch(development / "HTML" / "404.html");
  EXPECT_EQ(ChooseLocalErrorPage(development, build), development / "HTML" / "404.html");
}

// The test program is one of the build's: its page is the build's copy.
TEST(LocalErrorPage, ItsAddressCarriesTheFailedAddressEncodedAndItIsNoTrustedPage) {
  const std::string address = LocalErrorPageAddress("http://h:1/a b?x=<'\">#f");
  ASSERT_EQ(address.rfind("file:///", 0), 0u) << address;
  EXPECT_EQ(address.substr(address.find('?')), "?http%3A%2F%2Fh%3A1%2Fa%20b%3Fx%3D%3C%27%22%3E%23f");
  EXPECT_EQ(FailedAddressOf(address), "http://h:1/a b?x=<'\">#f");
  EXPECT_EQ(FailedAddressOf(address + "#top"), "http://h:1/a b?x=<'\">#f");
  const std::string page = address.substr(0, address.find('?'));
  EXPECT_TRUE(IsLocalErrorPage(page));
  EXPECT_TRUE(IsLocalErrorPage(page + "?x#y"));
  EXPECT_FALSE(IsLocalErrorPage(page.substr(0, page.size() - 8) + "405.html"));
  EXPECT_FALSE(IsLocalErrorPage("http://h/HTML/404.html"));

  // Trusted as a local page it would be, were it not the error page.
  gchar* file = g_filename_from_uri(page.c_str(), nullptr, nullptr);
  ASSERT_NE(file, nullptr);
  const fs::path folder = fs::path(file).parent_path().parent_path();
  g_free(file);
  SetLocalPagesFolder(folder.string());
  EXPECT_TRUE(IsTrustedPage("file://" + (folder / "HTML" / "help.html").string()));
  EXPECT_FALSE(IsTrustedPage(address));
  EXPECT_FALSE(IsTrustedPage(page));
}

}  // namespace
}  // namespace browser
