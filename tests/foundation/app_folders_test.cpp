/*
 * Checks where the per-user application folders lie on the emulated Windows layer, and which
 * getters also create them on disk. Each getter returns a wide path, and IsFolder maps it to a
 * host path before asking the filesystem.
 */
#include "foundation/app_folders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "foundation/program_paths.h"
#include "platform/win/paths.h"

namespace {
namespace fs = std::filesystem;

bool IsFolder(const std::wstring& path) { return fs::is_directory(*win::ToHostPath(path)); }

TEST(AppFolders, AppDataFolderLiesUnderLocalAppDataAndIsCreated) {
  const std::wstring app = foundation::GetAppDataFolder();
  // The folder ends in a backslash, so the other folders are built by appending a name to it.
  EXPECT_EQ(app, L"C:\\Users\\" + win::UserName() + L"\\AppData\\Local\\Parvolo\\");
  EXPECT_TRUE(IsFolder(app));
}

TEST(AppFolders, UserDataFolderIsReadyForSettingsAtFirstStart) {
  const std::wstring userdata = foundation::GetUserDataFolder();
  EXPECT_EQ(userdata, foundation::GetAppDataFolder() + L"userdata");
  ASSERT_TRUE(IsFolder(userdata));
  std::ofstream settings(*win::ToHostPath(userdata + L"\\setting.ini"));
  EXPECT_TRUE(settings << "[basic]\n");
}

TEST(AppFolders, WhichFoldersTheHelpersCreate) {
  const std::wstring app = foundation::GetAppDataFolder();
  EXPECT_EQ(foundation::GetImageCacheFolder(), app + L"image_cache\\");
  EXPECT_TRUE(IsFolder(app + L"image_cache"));
  EXPECT_EQ(foundation::GetCacheFolder(), app + L"cache\\");
  // Only the image cache getter creates its folder; cache, log and exchangecache are just named.
  EXPECT_FALSE(IsFolder(app + L"cache"));
  EXPECT_EQ(foundation::GetLogFolder(), app + L"log\\");
  EXPECT_EQ(foundation::GetBrowserCacheFolder(), app + L"exchangecache\\");
  EXPECT_FALSE(IsFolder(app + L"log"));
  EXPECT_FALSE(IsFolder(app + L"exchangecache"));
}

TEST(AppFolders, DefaultImageFolderLiesBesideTheProgram) {
  const fs::path host = *win::ToHostPath(foundation::GetProgramFolderW() + L"default_img");
  // Remembered so that only a folder this test made is removed afterwards.
  const bool existed = fs::exists(host);
  EXPECT_EQ(foundation::GetDefaultImageFolder(), foundation::GetProgramFolderW() + L"default_img\\");
  EXPECT_TRUE(fs::is_directory(host));
  if (!existed) fs::remove(host);
}

}  // namespace
