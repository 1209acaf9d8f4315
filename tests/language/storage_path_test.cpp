/*
 * Checks how MakeAppStoragePath builds an app folder from the local folder and the program path.
 * The program name is cut at its first dot, and a slash is put between the parts unless the local
 * folder already ends in one. A backslash is added at the end, and the settings file sits under it
 * in userdata.
 */
#include "language/storage_path.h"

#include <gtest/gtest.h>

namespace language {
namespace {

TEST(MakeAppStoragePathTest, JoinsTheLocalFolderAndTheProgramsBaseName) {
  const struct {
    const wchar_t* local;
    const wchar_t* module;
    const wchar_t* expected;
  } cases[] = {
      {L"C:\\Users\\u\\AppData\\Local", L"C:\\Box\\Parvolo.exe", L"C:\\Users\\u\\AppData\\Local/Parvolo\\"},
      {L"C:\\Users\\u\\AppData\\Local\\", L"C:\\Box\\Parvolo.exe", L"C:\\Users\\u\\AppData\\Local\\Parvolo\\"},
      {L"C:\\Users\\u\\AppData\\Local/", L"C:\\Box\\Parvolo.exe", L"C:\\Users\\u\\AppData\\Local/Parvolo\\"},
      {L"", L"C:\\Box\\Parvolo.exe", L"/Parvolo\\"},
      {L"C:\\L", L"C:\\Box\\a.b.exe", L"C:\\L/a\\"},
      {L"C:\\L", L"C:\\Box.d\\Parvolo", L"C:\\L/Parvolo\\"},
  };
  // The program path is streamed into each failure message, so a failing row can be found among
  // the six.
  for (const auto& c : cases) EXPECT_EQ(MakeAppStoragePath(c.local, c.module), c.expected) << c.module;
}

TEST(MakeSettingFilePathTest, LiesInTheUserDataFolder) {
  EXPECT_EQ(MakeSettingFilePath(MakeUserDataPath(L"C:\\L/Parvolo\\")), L"C:\\L/Parvolo\\userdata\\setting.ini");
}

}  // namespace
}  // namespace language
