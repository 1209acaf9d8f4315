#include "foundation/skins.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/zip_archive.h"
#include "platform/win/paths.h"
#include "tests/support/scoped_root.h"
#include "tests/support/script_files.h"

namespace foundation {
namespace {

class SkinsTest : public testing::Test {
 protected:
  // program folder + name, packed from a folder holding the given skin file.
  void Pack(const std::wstring& name, const std::string& file, const std::string& content) {
    const test_support::TestFolder source(L"source");
    std::filesystem::create_directories(source.Host("skin"));
    test_support::WriteFile(source.Host("skin") / file, content);
    // The "\\*" pattern zips the folder's contents, so entries start at skin/ and land in the
    // cache's skin folder.
    ASSERT_TRUE(ZipFolder(source.windows + L"\\*", program_.Windows(name)));
  }
  std::string Unpacked(const std::string& file) const {
    return test_support::ReadFile(cache_.Host("skin") / file);
  }
  std::wstring ProgramFolder() const { return program_.windows + L"\\"; }
  std::wstring CacheFolder() const { return cache_.windows + L"\\"; }

  test_support::ScopedRoot root_;
  test_support::TestFolder program_{L"Parvolo"};
  test_support::TestFolder cache_{L"cache"};
};

TEST_F(SkinsTest, BothArchivesUnpackIntoTheCacheTheSecondOverTheFirst) {
  Pack(kSkinArchive, "main.xml", "<Window first/>");
  Pack(kSecondSkinArchive, "main.xml", "<Window second/>");
  Pack(L"other.ui", "other.xml", "<Window/>");
  // Three archives exist but the count is 2: other.ui is not a skin archive name, so its file
  // never reaches the cache.
  EXPECT_EQ(UnpackSkins(ProgramFolder(), CacheFolder()), 2);
  // The second archive is unpacked after the first, so its main.xml overwrites the first one's.
  EXPECT_EQ(Unpacked("main.xml"), "<Window second/>");
  EXPECT_FALSE(std::filesystem::exists(cache_.Host("skin") / "other.xml"));
}

TEST_F(SkinsTest, MissingOrDamagedArchivesArePassedOver) {
  EXPECT_EQ(UnpackSkins(ProgramFolder(), CacheFolder()), 0);
  // A file with no zip data is skipped without failing the call, so only the valid second archive
  // is counted.
  test_support::WriteFile(program_.Host("skin.ui"), "no zip at all");
  Pack(kSecondSkinArchive, "login.xml", "<Window login/>");
  EXPECT_EQ(UnpackSkins(ProgramFolder(), CacheFolder()), 1);
  EXPECT_EQ(Unpacked("login.xml"), "<Window login/>");
}

}  // namespace
}  // namespace foundation
