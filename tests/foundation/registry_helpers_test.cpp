/*
 * Tests the registry helpers over a registry store that a ScopedRoot fixture sets up fresh for
 * each test. SetString writes REG_SZ values through the raw win API, so the helpers are checked
 * against data they did not write themselves. One test opens the SQLite file behind
 * HKEY_CURRENT_USER directly to hold its write lock, which is why the fixture restores the busy
 * timeout afterwards.
 */
#include "foundation/registry_helpers.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <string>

#include "platform/win/code_page.h"
#include "platform/win/paths.h"
#include "tests/support/scoped_root.h"

namespace {
using namespace win;
using foundation::GetUninstallValue;
using foundation::ReadRegStringA;
using foundation::ReadRegStringW;
using foundation::RegistryRootFromName;
using foundation::WriteRegStringIfChanged;

// The byte count includes the terminating NUL, as REG_SZ data carries one. A failing ASSERT here
// returns only from this helper, not from the calling test.
void SetString(HKEY root, const std::wstring& path, const std::wstring& name, const std::wstring& text) {
  UniqueHKey key;
  ASSERT_EQ(RegCreateKeyW(root, path.c_str(), key.put()), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExW(key.get(), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                           static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))),
            ERROR_SUCCESS);
}

// TearDown puts the busy timeout back to 5000 ms, so a test that shortens it does not leave it
// short for the next test.
class RegistryHelpers : public testing::Test {
 protected:
  void TearDown() override { SetRegistryBusyTimeout(std::chrono::milliseconds(5000)); }
  test_support::ScopedRoot root_;
};

// Only the four exact upper-case names map to a root. Lower case, abbreviations, a trailing space,
// the empty string and HKEY_CURRENT_CONFIG all give nullptr.
TEST(RegistryRootFromName, OnlyTheExactNames) {
  EXPECT_EQ(RegistryRootFromName(L"HKEY_CLASSES_ROOT"), HKEY_CLASSES_ROOT);
  EXPECT_EQ(RegistryRootFromName(L"HKEY_CURRENT_USER"), HKEY_CURRENT_USER);
  EXPECT_EQ(RegistryRootFromName(L"HKEY_LOCAL_MACHINE"), HKEY_LOCAL_MACHINE);
  EXPECT_EQ(RegistryRootFromName(L"HKEY_USERS"), HKEY_USERS);
  for (const wchar_t* other : {L"hkey_local_machine", L"HKLM", L"", L"HKEY_CURRENT_USER ", L"HKEY_CURRENT_CONFIG"})
    EXPECT_EQ(RegistryRootFromName(other), nullptr) << other;
}

// Key and value names match in any case. A bad root name, another hive, a missing value or a
// missing key all read as empty, and the A read gives the same text encoded in the ANSI code page.
TEST_F(RegistryHelpers, ReadStringByHandleAndByName) {
  SetString(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Game", L"Path", L"D:\\游戏\\");
  EXPECT_EQ(ReadRegStringW(HKEY_LOCAL_MACHINE, L"software\\game", L"path"), L"D:\\游戏\\");
  EXPECT_EQ(ReadRegStringW(L"HKEY_LOCAL_MACHINE", L"SOFTWARE\\Game", L"Path"), L"D:\\游戏\\");
  EXPECT_EQ(ReadRegStringW(L"HKEY_CURRENT_USER", L"SOFTWARE\\Game", L"Path"), L"");
  EXPECT_EQ(ReadRegStringW(L"HKLM", L"SOFTWARE\\Game", L"Path"), L"");
  EXPECT_EQ(ReadRegStringW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Game", L"Missing"), L"");
  EXPECT_EQ(ReadRegStringW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Nothing", L"Path"), L"");
  EXPECT_EQ(ReadRegStringA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Game", "Path"),
            EncodeCodePage(kCodePageAnsi, L"D:\\游戏\\"));
}

// The size limit lies between 2047 and 2048 wide characters: the longer value reads as empty
// instead of being cut short. The A read still returns 2047 characters but not 4096, and a
// REG_DWORD reads as empty in both forms.
TEST_F(RegistryHelpers, ValuesThatDoNotFitOrAreNotTextReadAsEmpty) {
  SetString(HKEY_CURRENT_USER, L"Sizes", L"fits", std::wstring(2047, L'w'));
  SetString(HKEY_CURRENT_USER, L"Sizes", L"long", std::wstring(2048, L'w'));
  SetString(HKEY_CURRENT_USER, L"Sizes", L"ansi", std::wstring(4096, L'a'));
  UniqueHKey key;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Sizes", 0, KEY_ALL_ACCESS, key.put()), ERROR_SUCCESS);
  // A 4-byte REG_DWORD, so one value under the key is not text.
  const DWORD number = 7;
  ASSERT_EQ(RegSetValueExW(key.get(), L"dword", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), 4),
            ERROR_SUCCESS);

  EXPECT_EQ(ReadRegStringW(HKEY_CURRENT_USER, L"Sizes", L"fits").size(), 2047u);
  EXPECT_EQ(ReadRegStringW(HKEY_CURRENT_USER, L"Sizes", L"long"), L"");
  EXPECT_EQ(ReadRegStringA(HKEY_CURRENT_USER, "Sizes", "fits").size(), 2047u);
  EXPECT_EQ(ReadRegStringA(HKEY_CURRENT_USER, "Sizes", "ansi"), "");
  EXPECT_EQ(ReadRegStringW(HKEY_CURRENT_USER, L"Sizes", L"dword"), L"");
  EXPECT_EQ(ReadRegStringA(HKEY_CURRENT_USER, "Sizes", "dword"), "");
}

// An empty value name addresses the key's default value, and the A form must read it rather than
// treat it as missing.
TEST_F(RegistryHelpers, AnsiReadOfTheDefaultValue) {
  SetString(HKEY_CLASSES_ROOT, L"tesselclient\\Shell\\Open\\Command", L"", L"C:\\Parvolo\\Parvolo.exe %1");
  EXPECT_EQ(ReadRegStringA(HKEY_CLASSES_ROOT, "tesselclient\\Shell\\Open\\Command", ""),
            "C:\\Parvolo\\Parvolo.exe %1");
}

// The two-argument form writes under HKEY_CURRENT_USER and creates missing keys. ANSI bytes
// written this way read back through the W form as the original wide text. A different value
// overwrites, and the HKEY overload writes the default value under another root.
TEST_F(RegistryHelpers, WriteIfChangedCreatesTheKeyAndStoresAnsiText) {
  const std::string text = EncodeCodePage(kCodePageAnsi, L"C:\\程序\\Parvolo.exe");
  EXPECT_TRUE(WriteRegStringIfChanged("SOFTWARE\\New\\Key", "boxpath", text));
  EXPECT_EQ(ReadRegStringA(HKEY_CURRENT_USER, "SOFTWARE\\New\\Key", "boxpath"), text);
  EXPECT_EQ(ReadRegStringW(HKEY_CURRENT_USER, L"SOFTWARE\\New\\Key", L"boxpath"), L"C:\\程序\\Parvolo.exe");
  EXPECT_TRUE(WriteRegStringIfChanged("SOFTWARE\\New\\Key", "boxpath", "other"));
  EXPECT_EQ(ReadRegStringA(HKEY_CURRENT_USER, "SOFTWARE\\New\\Key", "boxpath"), "other");
  EXPECT_TRUE(WriteRegStringIfChanged(HKEY_CLASSES_ROOT, "scheme", "", "URL:scheme protocol"));
  EXPECT_EQ(ReadRegStringA(HKEY_CLASSES_ROOT, "scheme", ""), "URL:scheme protocol");
}

// The first write stores the value; another connection then holds the write lock on the HKCU
// database, so any real write afterwards times out.
TEST_F(RegistryHelpers, WriteIfChangedWritesNothingWhenEqual) {
  ASSERT_TRUE(WriteRegStringIfChanged("SOFTWARE\\Same", "v", "value"));
  // With the store locked by another writer, any write would fail.
  sqlite3* other = nullptr;
  // The database file lives under the ScopedRoot folder, and BEGIN IMMEDIATE takes the write lock
  // at once rather than at the first write.
  ASSERT_EQ(sqlite3_open((root_.path() / "registry" / "HKCU.db").c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  // 50 ms keeps the writes that are meant to fail short; TearDown restores the default.
  SetRegistryBusyTimeout(std::chrono::milliseconds(50));
  // Equal text returns true without writing, so the lock does not matter. A changed value or a new
  // key needs a write, and it returns false.
  EXPECT_TRUE(WriteRegStringIfChanged("SOFTWARE\\Same", "v", "value"));
  EXPECT_FALSE(WriteRegStringIfChanged("SOFTWARE\\Same", "v", "changed"));
  EXPECT_FALSE(WriteRegStringIfChanged("SOFTWARE\\Absent", "v", "value"));
  // The lock is released; the stored value must still be the first one.
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  EXPECT_EQ(ReadRegStringA(HKEY_CURRENT_USER, "SOFTWARE\\Same", "v"), "value");
}

TEST_F(RegistryHelpers, WriteIfChangedFailsWhereKeysCannotBeCreated) {
  // Creating keys under HKEY_USERS fails in this store, and the helper reports that as false.
  EXPECT_FALSE(WriteRegStringIfChanged(HKEY_USERS, "S-1-5-21\\Software", "v", "x"));
}

// Values are read under the Uninstall key of HKEY_LOCAL_MACHINE: index 0 gives InstallLocation and
// 1 gives UninstallString. The product key matches in any case; index 2 or an unknown product
// gives empty.
TEST_F(RegistryHelpers, UninstallValues) {
  const std::wstring path = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{ABC}";
  SetString(HKEY_LOCAL_MACHINE, path, L"InstallLocation", L"C:\\Games\\ABC");
  SetString(HKEY_LOCAL_MACHINE, path, L"UninstallString", L"C:\\Games\\ABC\\uninst.exe");
  EXPECT_EQ(GetUninstallValue(L"{ABC}", 0), L"C:\\Games\\ABC");
  EXPECT_EQ(GetUninstallValue(L"{abc}", 1), L"C:\\Games\\ABC\\uninst.exe");
  EXPECT_EQ(GetUninstallValue(L"{ABC}", 2), L"");
  EXPECT_EQ(GetUninstallValue(L"{XYZ}", 0), L"");
}

TEST_F(RegistryHelpers, BoxPathGoesUnderBothKeys) {
  // The module file name, ANSI-encoded, must appear as boxpath under both HKEY_CURRENT_USER keys.
  foundation::WriteBoxPathToRegistry();
  const std::string expected = EncodeCodePage(kCodePageAnsi, GetModuleFileName());
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(ReadRegStringA(HKEY_CURRENT_USER, "SOFTWARE\\Brenta\\Parvolo", "boxpath"), expected);
  EXPECT_EQ(ReadRegStringA(HKEY_CURRENT_USER, "SOFTWARE\\TesselClient\\TesselClient", "boxpath"), expected);
}

}  // namespace
