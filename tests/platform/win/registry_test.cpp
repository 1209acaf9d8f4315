/*
 * Exercises the registry calls that keep each hive in its own SQLite file under the test root's
 * registry folder, such as HKCU.db, HKLM.db and HKCR.db. Small helpers wrap the raw calls for
 * strings, DWORDs, enumeration and file bytes, and the Registry fixture gives each test its own
 * ScopedRoot. The tests cover value types, ANSI and wide text, names that ignore case, deletion,
 * handle rights and validity, SQLite locking, damaged stores being moved aside, and two processes
 * or several threads writing at once.
 */
#include "platform/win/registry.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/win/code_page.h"
#include "platform/win/registry_repair.h"
#include "tests/support/child_process.h"
#include "tests/support/log_capture.h"
#include "tests/support/scoped_root.h"

namespace {
using namespace win;
namespace fs = std::filesystem;

LONG SetString(HKEY key, const wchar_t* name, const std::wstring& text, DWORD type = REG_SZ) {
  // The size is in bytes and counts the terminating NUL, so "abc" is passed as 4 * sizeof(wchar_t)
  // bytes.
  return RegSetValueExW(key, name, 0, type, reinterpret_cast<const BYTE*>(text.c_str()),
                        static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

LONG SetDword(HKEY key, const wchar_t* name, DWORD value) {
  // Passes the DWORD's own bytes, so a later query reads back exactly sizeof(DWORD) bytes.
  return RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

// The string value, or "<error N>".
std::wstring ReadString(HKEY key, const wchar_t* name) {
  // The buffer is zero-filled and its size is given in bytes, not characters, as the API expects.
  wchar_t buffer[512] = {};
  DWORD size = sizeof buffer;
  DWORD type = REG_NONE;
  const LONG error = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
  // Errors come back as text so a test compares one string, e.g. a missing value reads "<error
  // 2>", which is ERROR_FILE_NOT_FOUND.
  if (error != ERROR_SUCCESS) return L"<error " + std::to_wstring(error) + L">";
  return buffer;
}

UniqueHKey Create(HKEY root, const wchar_t* path, REGSAM access = KEY_ALL_ACCESS) {
  // On failure, EXPECT_EQ records the error and an empty handle is returned, so the test goes on
  // instead of stopping.
  UniqueHKey key;
  EXPECT_EQ(RegCreateKeyExW(root, path, 0, nullptr, 0, access, nullptr, key.put(), nullptr),
            ERROR_SUCCESS);
  return key;
}

std::vector<std::wstring> SubKeys(HKEY key) {
  std::vector<std::wstring> names;
  // Walks indexes from 0 until the call fails; any failure other than ERROR_NO_MORE_ITEMS is
  // recorded as a test failure.
  for (DWORD index = 0;; ++index) {
    wchar_t name[256];
    // Reset on every pass: the call takes it as the buffer's size in characters and overwrites it
    // with the name's length without its NUL.
    DWORD length = 256;
    const LONG error = RegEnumKeyExW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
    if (error != ERROR_SUCCESS) {
      EXPECT_EQ(error, ERROR_NO_MORE_ITEMS);
      return names;
    }
    // Built from the returned length, not from a search for the terminator.
    names.emplace_back(name, length);
  }
}

// The same walk as SubKeys, over value names in the order the store lists them.
std::vector<std::wstring> ValueNames(HKEY key) {
  std::vector<std::wstring> names;
  for (DWORD index = 0;; ++index) {
    wchar_t name[256];
    DWORD length = 256;
    const LONG error = RegEnumValueW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
    if (error != ERROR_SUCCESS) {
      EXPECT_EQ(error, ERROR_NO_MORE_ITEMS);
      return names;
    }
    names.emplace_back(name, length);
  }
}

std::string FileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class Registry : public testing::Test {
 protected:
  // SetRegistryBusyTimeout takes no key or handle, so one test's lower time-out would otherwise
  // carry into later tests; 5000 ms is put back after each test.
  void TearDown() override { SetRegistryBusyTimeout(std::chrono::milliseconds(5000)); }
  test_support::ScopedRoot root_;
};

TEST_F(Registry, CreateWithParentsThenOpenAndRead) {
  DWORD disposition = 0;
  UniqueHKey key;
  // One call makes every missing key on the path, and the trailing backslash adds no empty part.
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Brenta\\Parvolo\\", 0, nullptr, 0,
                            KEY_WRITE, nullptr, key.put(), &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
  ASSERT_EQ(SetString(key.get(), L"boxpath", L"C:\\Games\\游戏"), ERROR_SUCCESS);

  UniqueHKey again;
  // Creating a key that already exists opens it, and the disposition reports that.
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Brenta", 0, nullptr, 0, KEY_READ,
                            nullptr, again.put(), &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));

  UniqueHKey read;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Brenta\\Parvolo", 0, KEY_QUERY_VALUE, read.put()),
            ERROR_SUCCESS);
  EXPECT_EQ(ReadString(read.get(), L"boxpath"), L"C:\\Games\\游戏");
  // The first write to a hive is what leaves its store file in the registry folder.
  EXPECT_TRUE(fs::exists(root_.path() / "registry" / "HKCU.db"));
}

TEST_F(Registry, ValueTypesRoundTrip) {
  UniqueHKey key = Create(HKEY_LOCAL_MACHINE, L"Types");
  const std::vector<BYTE> binary = {0, 1, 2, 0xFF, 0};
  ASSERT_EQ(RegSetValueExW(key.get(), L"bin", 0, REG_BINARY, binary.data(), 5), ERROR_SUCCESS);
  ASSERT_EQ(SetDword(key.get(), L"dword", 0xDEADBEEF), ERROR_SUCCESS);
  ASSERT_EQ(SetString(key.get(), L"expand", L"%TEMP%\\x", REG_EXPAND_SZ), ERROR_SUCCESS);
  // A zero-length value with null data is allowed and is stored as empty.
  ASSERT_EQ(RegSetValueExW(key.get(), L"empty", 0, REG_BINARY, nullptr, 0), ERROR_SUCCESS);

  BYTE buffer[64];
  DWORD type = 0;
  DWORD size = sizeof buffer;
  ASSERT_EQ(RegQueryValueExW(key.get(), L"bin", nullptr, &type, buffer, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_BINARY);
  EXPECT_EQ(std::vector<BYTE>(buffer, buffer + size), binary);

  DWORD number = 0;
  size = sizeof number;
  ASSERT_EQ(RegQueryValueExW(key.get(), L"dword", nullptr, &type, reinterpret_cast<BYTE*>(&number), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(type, REG_DWORD);
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(number, 0xDEADBEEF);

  size = sizeof buffer;
  ASSERT_EQ(RegQueryValueExW(key.get(), L"empty", nullptr, &type, buffer, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 0u);

  EXPECT_EQ(ReadString(key.get(), L"expand"), L"%TEMP%\\x");
  // A size of 0 with a null buffer asks only for the type and the size.
  size = 0;
  ASSERT_EQ(RegQueryValueExW(key.get(), L"expand", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_EXPAND_SZ);
}

TEST_F(Registry, AnsiAndWideCallsShareTheStoredText) {
  UniqueHKey key = Create(HKEY_CURRENT_USER, L"Text");
  // Both the value's name and its data are handed over in the ANSI code page, and the wide read
  // that follows must see the same text.
  const std::string ansi = EncodeCodePage(kCodePageAnsi, L"中文 text");
  ASSERT_EQ(RegSetValueExA(key.get(), EncodeCodePage(kCodePageAnsi, L"名字").c_str(), 0, REG_SZ,
                           reinterpret_cast<const BYTE*>(ansi.c_str()), static_cast<DWORD>(ansi.size() + 1)),
            ERROR_SUCCESS);
  EXPECT_EQ(ReadString(key.get(), L"名字"), L"中文 text");

  ASSERT_EQ(SetString(key.get(), L"wide", L"宽字符"), ERROR_SUCCESS);
  char buffer[64];
  DWORD size = sizeof buffer;
  ASSERT_EQ(RegQueryValueExA(key.get(), "wide", nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size),
            ERROR_SUCCESS);
  const std::string expected = EncodeCodePage(kCodePageAnsi, L"宽字符");
  // The ANSI query gives the size in bytes of the encoded text plus one NUL, not the size of the
  // stored wide text.
  EXPECT_EQ(size, expected.size() + 1);
  EXPECT_EQ(std::string(buffer), expected);
}

TEST_F(Registry, StringsAreReturnedWithTheirNulEvenWhenStoredWithout) {
  UniqueHKey key = Create(HKEY_CURRENT_USER, L"Nul");
  // Three bytes with no terminator.
  const char text[] = {'a', 'b', 'c'};
  ASSERT_EQ(RegSetValueExA(key.get(), "v", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), 3), ERROR_SUCCESS);
  char buffer[8];
  // Filled with 'x' first, so EXPECT_STREQ can pass only if the query itself wrote the NUL after
  // "abc".
  std::memset(buffer, 'x', sizeof buffer);
  DWORD size = sizeof buffer;
  ASSERT_EQ(RegQueryValueExA(key.get(), "v", nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size),
            ERROR_SUCCESS);
  // 3 characters plus the added NUL.
  EXPECT_EQ(size, 4u);
  EXPECT_STREQ(buffer, "abc");
}

TEST_F(Registry, MoreDataReportsTheSizeNeededAndNullBufferAsksForIt) {
  UniqueHKey key = Create(HKEY_CURRENT_USER, L"Sizes");
  ASSERT_EQ(SetString(key.get(), L"v", L"0123456789"), ERROR_SUCCESS);
  // "0123456789" is 10 characters plus a NUL: 11 wchar_t.
  const DWORD needed = 11 * sizeof(wchar_t);

  DWORD size = 0;
  DWORD type = 0;
  // A null buffer succeeds and reports the size needed.
  EXPECT_EQ(RegQueryValueExW(key.get(), L"v", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, needed);
  EXPECT_EQ(type, REG_SZ);

  wchar_t small[4] = {L'k', L'k', L'k', L'k'};
  size = sizeof small;
  // A 4-character buffer fails with ERROR_MORE_DATA, and size is set to the 11 characters needed.
  EXPECT_EQ(RegQueryValueExW(key.get(), L"v", nullptr, nullptr, reinterpret_cast<BYTE*>(small), &size),
            ERROR_MORE_DATA);
  EXPECT_EQ(size, needed);
  EXPECT_EQ(small[0], L'k');  // nothing written past a failed call

  char ansi[4];
  size = sizeof ansi;
  // Through the ANSI call the same text needs 11 bytes: ten one-byte digits and the NUL.
  EXPECT_EQ(RegQueryValueExA(key.get(), "v", nullptr, nullptr, reinterpret_cast<BYTE*>(ansi), &size),
            ERROR_MORE_DATA);
  EXPECT_EQ(size, 11u);

  std::vector<wchar_t> exact(11);
  size = needed;
  EXPECT_EQ(RegQueryValueExW(key.get(), L"v", nullptr, nullptr, reinterpret_cast<BYTE*>(exact.data()), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(std::wstring(exact.data()), L"0123456789");
}

TEST_F(Registry, NamesIgnoreCaseAndKeepTheirFirstSpelling) {
  UniqueHKey key = Create(HKEY_CURRENT_USER, L"Software\\MixedCase");
  ASSERT_EQ(SetString(key.get(), L"InstallLocation", L"one"), ERROR_SUCCESS);
  // The second write differs only in case, so it replaces the value "one" and leaves the name
  // spelled as first written.
  ASSERT_EQ(SetString(key.get(), L"INSTALLLOCATION", L"two"), ERROR_SUCCESS);
  ASSERT_EQ(SetString(key.get(), L"Ünïcode", L"u"), ERROR_SUCCESS);

  UniqueHKey other;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"SOFTWARE\\mixedcase", 0, KEY_READ, other.put()),
            ERROR_SUCCESS);
  EXPECT_EQ(ReadString(other.get(), L"installlocation"), L"two");
  // Case folding covers letters beyond ASCII too.
  EXPECT_EQ(ReadString(other.get(), L"üNÏCODE"), L"u");
  EXPECT_EQ(ValueNames(other.get()), (std::vector<std::wstring>{L"InstallLocation", L"Ünïcode"}));

  // Creating the path in other cases reuses the existing keys, so Software still lists only one
  // child, spelled as it was first created.
  UniqueHKey same = Create(HKEY_CURRENT_USER, L"software\\MIXEDCASE\\Child");
  UniqueHKey software;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software", 0, KEY_READ, software.put()), ERROR_SUCCESS);
  EXPECT_EQ(SubKeys(software.get()), std::vector<std::wstring>{L"MixedCase"});
}

TEST_F(Registry, DefaultValueIsTheEmptyName) {
  UniqueHKey key = Create(HKEY_CLASSES_ROOT, L"tesselclient");
  // Before anything is written, the default value is missing (error 2); a null name and L"" reach
  // the same value.
  EXPECT_EQ(ReadString(key.get(), nullptr), L"<error 2>");
  ASSERT_EQ(SetString(key.get(), nullptr, L"URL:tesselclient protocol"), ERROR_SUCCESS);
  EXPECT_EQ(ReadString(key.get(), L""), L"URL:tesselclient protocol");
  char buffer[64];
  DWORD size = sizeof buffer;
  ASSERT_EQ(RegQueryValueExA(key.get(), "", nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size),
            ERROR_SUCCESS);
  EXPECT_STREQ(buffer, "URL:tesselclient protocol");
  // Deleting with a null name removes the default value.
  EXPECT_EQ(RegDeleteValueW(key.get(), nullptr), ERROR_SUCCESS);
  EXPECT_EQ(ReadString(key.get(), L""), L"<error 2>");
}

TEST_F(Registry, MissingKeysAndValues) {
  // Set to a non-null value first, so the next check proves a failed open writes null to the
  // handle.
  HKEY key = reinterpret_cast<HKEY>(1);
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"No\\Such\\Key", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(key, nullptr);
  UniqueHKey existing = Create(HKEY_LOCAL_MACHINE, L"Here");
  EXPECT_EQ(ReadString(existing.get(), L"absent"), L"<error 2>");
  EXPECT_EQ(RegDeleteValueW(existing.get(), L"absent"), ERROR_FILE_NOT_FOUND);
  // Deleting a key that is not there reports ERROR_FILE_NOT_FOUND, as for values.
  EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, L"Here\\Absent"), ERROR_FILE_NOT_FOUND);
}

TEST_F(Registry, HivesAreSeparate) {
  UniqueHKey user = Create(HKEY_CURRENT_USER, L"Shared");
  ASSERT_EQ(SetString(user.get(), L"v", L"user"), ERROR_SUCCESS);
  UniqueHKey machine;
  // A key made in HKCU is not seen from HKLM or HKCR.
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Shared", 0, KEY_READ, machine.put()), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, L"Shared", 0, KEY_READ, machine.put()), ERROR_FILE_NOT_FOUND);
  // The failed opens of HKLM and HKCR still leave their store files in place, one per hive.
  for (const char* file : {"HKCU.db", "HKLM.db", "HKCR.db"})
    EXPECT_TRUE(fs::exists(root_.path() / "registry" / file)) << file;
}

TEST_F(Registry, HkeyUsersIsEmptyAndReadOnly) {
  UniqueHKey key;
  // HKEY_USERS has no keys, refuses every change with ERROR_ACCESS_DENIED, and enumerates as
  // empty.
  EXPECT_EQ(RegOpenKeyExW(HKEY_USERS, L".DEFAULT\\Software", 0, KEY_READ, key.put()), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegCreateKeyExW(HKEY_USERS, L"S-1-5-21", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.put(), nullptr),
            ERROR_ACCESS_DENIED);
  EXPECT_EQ(SetString(HKEY_USERS, L"v", L"x"), ERROR_ACCESS_DENIED);
  wchar_t name[16];
  DWORD length = 16;
  EXPECT_EQ(RegEnumKeyExW(HKEY_USERS, 0, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
}

TEST_F(Registry, EnumerationOrderAndNameBufferSize) {
  UniqueHKey key = Create(HKEY_CURRENT_USER, L"Enum");
  // Subkeys are made out of order (beta, Alpha, gamma), and values in the order z, a, m.
  for (const wchar_t* name : {L"beta", L"Alpha", L"gamma"}) Create(key.get(), name);
  for (const wchar_t* name : {L"z", L"a", L"m"}) ASSERT_EQ(SetDword(key.get(), name, 1), ERROR_SUCCESS);
  ASSERT_EQ(SetDword(key.get(), L"A", 2), ERROR_SUCCESS);  // rewriting keeps the place

  // Subkeys come back sorted without regard to case, while values keep the order they were first
  // written.
  EXPECT_EQ(SubKeys(key.get()), (std::vector<std::wstring>{L"Alpha", L"beta", L"gamma"}));
  EXPECT_EQ(ValueNames(key.get()), (std::vector<std::wstring>{L"z", L"a", L"m"}));

  wchar_t name[5];
  // A capacity of 5 fails with ERROR_MORE_DATA and leaves length at 5; with 6, length returns 5,
  // which does not count the NUL.
  DWORD length = 5;  // "Alpha" needs 6 with its NUL
  EXPECT_EQ(RegEnumKeyExW(key.get(), 0, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
  EXPECT_EQ(length, 5u);
  wchar_t fits[6];
  length = 6;
  EXPECT_EQ(RegEnumKeyExW(key.get(), 0, fits, &length, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(length, 5u);

  char value_name[4];
  DWORD value_length = sizeof value_name;
  DWORD type = 0;
  DWORD data = 0;
  DWORD size = sizeof data;
  // Index 1 is "a", and its data 2 shows that the write to "A" changed this value instead of
  // adding one.
  ASSERT_EQ(RegEnumValueA(key.get(), 1, value_name, &value_length, nullptr, &type,
                          reinterpret_cast<BYTE*>(&data), &size),
            ERROR_SUCCESS);
  EXPECT_STREQ(value_name, "a");
  EXPECT_EQ(type, REG_DWORD);
  EXPECT_EQ(data, 2u);

  BYTE tiny[2];
  size = sizeof tiny;
  value_length = sizeof value_name;
  // A 2-byte data buffer cannot hold the DWORD: ERROR_MORE_DATA, with size set to the 4 bytes
  // needed.
  EXPECT_EQ(RegEnumValueA(key.get(), 0, value_name, &value_length, nullptr, nullptr, tiny, &size),
            ERROR_MORE_DATA);
  EXPECT_EQ(size, 4u);
}

TEST_F(Registry, DeleteKeyNeedsItEmptyAndDeleteTreeTakesAll) {
  UniqueHKey parent = Create(HKEY_CURRENT_USER, L"Del\\Parent\\Child");
  UniqueHKey held;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Del\\Parent", 0, KEY_ALL_ACCESS, held.put()), ERROR_SUCCESS);
  ASSERT_EQ(SetDword(held.get(), L"v", 7), ERROR_SUCCESS);

  // Parent still has Child, so RegDeleteKeyW refuses it; only a key with no subkeys can be removed
  // this way.
  EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, L"Del\\Parent"), ERROR_ACCESS_DENIED);
  // The child's name is given in another case and still matches.
  EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, L"Del\\Parent\\child"), ERROR_SUCCESS);
  // A handle still open on the deleted key gets error 1018, which is ERROR_KEY_DELETED.
  EXPECT_EQ(ReadString(parent.get(), L"x"), L"<error 1018>");  // its handle outlived it

  ASSERT_EQ(RegCreateKeyW(held.get(), L"a\\b\\c", parent.put()), ERROR_SUCCESS);
  // Takes Del and everything under it, named in another case; the handle held on Del\Parent then
  // gets ERROR_KEY_DELETED.
  EXPECT_EQ(RegDeleteTreeW(HKEY_CURRENT_USER, L"del"), ERROR_SUCCESS);
  UniqueHKey gone;
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Del", 0, KEY_READ, gone.put()), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(SetDword(held.get(), L"v", 8), ERROR_KEY_DELETED);
  EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, L""), ERROR_ACCESS_DENIED);  // never the hive itself
}

TEST_F(Registry, DeleteTreeOfTheKeyItselfEmptiesIt) {
  UniqueHKey key = Create(HKEY_CURRENT_USER, L"Tree");
  Create(key.get(), L"sub\\deeper");
  ASSERT_EQ(SetDword(key.get(), L"v", 1), ERROR_SUCCESS);
  // A null subkey empties the key itself of subkeys and values, while the key and its handle stay
  // usable.
  ASSERT_EQ(RegDeleteTreeW(key.get(), nullptr), ERROR_SUCCESS);
  EXPECT_TRUE(SubKeys(key.get()).empty());
  EXPECT_TRUE(ValueNames(key.get()).empty());
}

TEST_F(Registry, AccessRightsOfTheHandleAreEnforced) {
  Create(HKEY_CURRENT_USER, L"Rights\\Existing");
  UniqueHKey read_only;
  // The KEY_WOW64_32KEY and KEY_WOW64_64KEY flags do not stop the open; only the read and write
  // rights are checked below.
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Rights", 0, KEY_READ | KEY_WOW64_32KEY, read_only.put()),
            ERROR_SUCCESS);
  EXPECT_EQ(SetDword(read_only.get(), L"v", 1), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteValueW(read_only.get(), L"v"), ERROR_ACCESS_DENIED);
  UniqueHKey child;
  EXPECT_EQ(RegCreateKeyExW(read_only.get(), L"New", 0, nullptr, 0, KEY_READ, nullptr, child.put(), nullptr),
            ERROR_ACCESS_DENIED);
  // Through a read-only handle, RegCreateKeyExW can still open an existing child (named in another
  // case); only making a new one is refused.
  EXPECT_EQ(RegCreateKeyExW(read_only.get(), L"existing", 0, nullptr, 0, KEY_READ, nullptr, child.put(), nullptr),
            ERROR_SUCCESS);

  UniqueHKey write_only;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Rights", 0, KEY_WRITE | KEY_WOW64_64KEY, write_only.put()),
            ERROR_SUCCESS);
  EXPECT_EQ(SetDword(write_only.get(), L"v", 1), ERROR_SUCCESS);
  DWORD size = 0;
  // A write-only handle can set values but cannot query values or list subkeys.
  EXPECT_EQ(RegQueryValueExW(write_only.get(), L"v", nullptr, nullptr, nullptr, &size), ERROR_ACCESS_DENIED);
  wchar_t name[8];
  DWORD length = 8;
  EXPECT_EQ(RegEnumKeyExW(write_only.get(), 0, name, &length, nullptr, nullptr, nullptr, nullptr),
            ERROR_ACCESS_DENIED);
  // The read-only handle sees the value written through the other handle.
  EXPECT_EQ(RegQueryValueExW(read_only.get(), L"v", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
}

TEST_F(Registry, ClosedHandlesAreInvalid) {
  HKEY raw = nullptr;
  {
    UniqueHKey key = Create(HKEY_CURRENT_USER, L"Closed");
    raw = key.get();
  }
  // Once UniqueHKey has closed it, the raw handle is invalid for every call, including a second
  // close.
  EXPECT_EQ(SetDword(raw, L"v", 1), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegCloseKey(raw), ERROR_INVALID_HANDLE);
  // Closing a predefined root succeeds.
  EXPECT_EQ(RegCloseKey(HKEY_CURRENT_USER), ERROR_SUCCESS);
  EXPECT_EQ(SetDword(nullptr, L"v", 1), ERROR_INVALID_HANDLE);
}

TEST_F(Registry, LockedDatabaseGivesBusyAfterTheTimeOutAndReadsGoOn) {
  UniqueHKey key = Create(HKEY_CURRENT_USER, L"Locked");
  ASSERT_EQ(SetDword(key.get(), L"v", 1), ERROR_SUCCESS);

  sqlite3* other = nullptr;
  // A second SQLite connection on the same hive file takes the write lock with BEGIN IMMEDIATE and
  // keeps it until COMMIT.
  ASSERT_EQ(sqlite3_open((root_.path() / "registry" / "HKCU.db").c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

  // With a 200 ms time-out, the write waits and then fails with ERROR_BUSY; the 150 ms lower bound
  // leaves room for clock slack.
  SetRegistryBusyTimeout(std::chrono::milliseconds(200));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(SetDword(key.get(), L"v", 2), ERROR_BUSY);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(150));
  DWORD value = 0;
  DWORD size = sizeof value;
  // Reads still work under the other connection's write lock and see the last committed value, 1.
  EXPECT_EQ(RegQueryValueExW(key.get(), L"v", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(value, 1u);

  sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  // After COMMIT the lock is released, so the same write now succeeds.
  EXPECT_EQ(SetDword(key.get(), L"v", 2), ERROR_SUCCESS);
}

struct CorruptCase {
  // name becomes the suffix of the test's name; bytes are written as HKLM.db before the registry
  // touches that hive.
  const char* name;
  std::string bytes;
};

class CorruptRegistry : public Registry, public testing::WithParamInterface<CorruptCase> {};

// A store that fails its check is moved aside whole (its bytes kept), said once, and the hive
// works on in a new store; other hives are untouched.
TEST_P(CorruptRegistry, IsMovedAsideAndTheHiveStartsEmpty) {
  const fs::path file = root_.path() / "registry" / "HKLM.db";
  fs::create_directories(file.parent_path());
  { std::ofstream(file, std::ios::binary) << GetParam().bytes; }
  // Started before the first HKLM call so the single move-aside message is captured.
  test_support::LogCapture log;

  UniqueHKey key;
  EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"Software", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            key.put(), nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(SetDword(key.get(), L"v", 1), ERROR_SUCCESS);
  // Each call hands over the stores moved aside since the last call and clears the list, so the
  // next call returns none.
  const std::vector<fs::path> aside = TakeSetAsideRegistryStores();
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(aside[0].parent_path(), file.parent_path());
  // rfind with position 0 tests only whether the file name starts with "HKLM.db.damaged-".
  EXPECT_EQ(aside[0].filename().string().rfind("HKLM.db.damaged-", 0), 0u) << aside[0];
  EXPECT_TRUE(FileBytes(aside[0]) == GetParam().bytes) << "the store is moved as it was";
  EXPECT_EQ(log.LinesWith("moved aside as " + aside[0].string()).size(), 1u) << log.Text();
  EXPECT_TRUE(TakeSetAsideRegistryStores().empty());
  // The hive's new store is a fresh SQLite file, known by its header text.
  EXPECT_EQ(FileBytes(file).substr(0, 15), "SQLite format 3");

  UniqueHKey user = Create(HKEY_CURRENT_USER, L"StillWorks");  // other hives are untouched
  EXPECT_EQ(SetDword(user.get(), L"v", 1), ERROR_SUCCESS);
  EXPECT_TRUE(TakeSetAsideRegistryStores().empty());
}

// A sound store of other tables: not ours.
std::string ForeignTables() {
  const fs::path path = fs::temp_directory_path() / ("parvolo-foreign-" + std::to_string(getpid()) + ".db");
  fs::remove(path);
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  // A valid database whose table name and user_version the registry must still reject as not its
  // own.
  sqlite3_exec(db, "CREATE TABLE keys(x); PRAGMA user_version = 1;", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  fs::remove(path);
  return bytes;
}

std::string HeaderThenGarbage() {
  // The length 16 keeps the literal's terminating NUL as the sixteenth byte, then eight fixed
  // bytes follow, and a constant filler pads the file to 8192 bytes.
  std::string bytes("SQLite format 3", 16);
  bytes += std::string("\x10\x00\x01\x01\x00\x40\x20\x20", 8);
  bytes.resize(8192, '\xA5');
  return bytes;
}

// ForeignTables runs while the suite is being set up, before any test; the lambda names each test
// after its case, e.g. Files/CorruptRegistry.IsMovedAsideAndTheHiveStartsEmpty/Text.
INSTANTIATE_TEST_SUITE_P(Files, CorruptRegistry,
                         testing::Values(CorruptCase{"Text", std::string(4096, 'x')},
                                         CorruptCase{"DamagedPages", HeaderThenGarbage()},
                                         CorruptCase{"ForeignTables", ForeignTables()}),
                         [](const auto& info) { return std::string(info.param.name); });

// Writes `count` values named "<prefix><n>" under HKCU\Race and reads each back; also creates
// keys under a path the other process creates too.
int WriteMany(const std::string& prefix, int count) {
  // The prefix arrives as UTF-8 and is decoded for the wide calls.
  const std::wstring wide_prefix = DecodeCodePage(kCodePageUtf8, prefix);
  for (int n = 0; n < count; ++n) {
    UniqueHKey key;
    // The key is opened again every round, so the other process's writes interleave with each
    // open, write and read.
    if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Race", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.put(),
                        nullptr) != ERROR_SUCCESS)
      return 1;
    const std::wstring name = wide_prefix + std::to_wstring(n);
    if (SetString(key.get(), name.c_str(), name) != ERROR_SUCCESS) return 2;
    if (ReadString(key.get(), name.c_str()) != name) return 3;
    UniqueHKey shared;
    // n % 10 gives the ten keys K0 to K9, which both processes create, each with its own prefix as
    // a child; concurrent creation of the same key is what is under test.
    const std::wstring path = L"Race\\Shared\\K" + std::to_wstring(n % 10) + L"\\" + wide_prefix;
    if (RegCreateKeyW(HKEY_CURRENT_USER, path.c_str(), shared.put()) != ERROR_SUCCESS) return 4;
  }
  return 0;
}

// Lets the child process run WriteMany with the argument it is started with, here "child", writing
// 150 values.
[[maybe_unused]] const bool kWriterRole = test_support::RegisterChildRole(
    "registry-writer", [](const std::string& prefix) { return WriteMany(prefix, 150); });

TEST_F(Registry, TwoProcessesWritingAtOnceLoseNothing) {
  test_support::ChildProcess child("registry-writer", "child");
  // Start once the child is writing, so that both write at the same time.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // Polls every 2 ms, for at most 60 s, until child0 is readable.
  for (;;) {
    UniqueHKey race;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Race", 0, KEY_READ, race.put()) == ERROR_SUCCESS &&
        ReadString(race.get(), L"child0") == L"child0")
      break;
    ASSERT_LT(std::chrono::steady_clock::now(), deadline);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(WriteMany("parent", 150), 0);
  ASSERT_EQ(child.Wait(), 0);

  UniqueHKey key;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Race", 0, KEY_READ, key.put()), ERROR_SUCCESS);
  const std::vector<std::wstring> names = ValueNames(key.get());
  // 150 values from each process; the set proves none was stored twice or lost.
  EXPECT_EQ(names.size(), 300u);
  const std::set<std::wstring> unique(names.begin(), names.end());
  EXPECT_EQ(unique.size(), 300u);
  EXPECT_EQ(ReadString(key.get(), L"child149"), L"child149");

  UniqueHKey shared;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Race\\Shared", 0, KEY_READ, shared.put()), ERROR_SUCCESS);
  // Ten shared keys, K0 to K9, each created by both processes.
  EXPECT_EQ(SubKeys(shared.get()).size(), 10u);
  UniqueHKey one;
  ASSERT_EQ(RegOpenKeyExW(shared.get(), L"K3", 0, KEY_READ, one.put()), ERROR_SUCCESS);
  // Every shared key ends up with both processes' children, sorted.
  EXPECT_EQ(SubKeys(one.get()), (std::vector<std::wstring>{L"child", L"parent"}));
}

}  // namespace

namespace {

// Threads of one process share each hive's connection and its compiled statements.
TEST_F(Registry, ThreadsSharingTheStoreReadWhatTheyWrote) {
  // Each thread writes its own key T0 to T3, cycling through seven value names so that later
  // rounds overwrite earlier ones, and every round checks that a missing key still reads as
  // missing.
  constexpr int kThreads = 4;
  constexpr int kRounds = 60;
  // One counter per thread, indexed by t, so the threads never write the same element.
  std::vector<int> failures(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &failures] {
      const std::wstring path = L"Threads\\T" + std::to_wstring(t);
      UniqueHKey key;
      if (RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                          nullptr, key.put(), nullptr) != ERROR_SUCCESS) {
        ++failures[t];
        return;
      }
      for (int round = 0; round < kRounds; ++round) {
        const std::wstring name = L"v" + std::to_wstring(round % 7);
        const std::wstring text = path + L":" + std::to_wstring(round);
        if (SetString(key.get(), name.c_str(), text) != ERROR_SUCCESS) ++failures[t];
        if (ReadString(key.get(), name.c_str()) != text) ++failures[t];
        UniqueHKey missing;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, (path + L"\\Missing").c_str(), 0, KEY_READ,
                          missing.put()) != ERROR_FILE_NOT_FOUND)
          ++failures[t];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  // Any thread's failed write, wrong read-back or unexpected open shows here as a nonzero count.
  EXPECT_EQ(failures, std::vector<int>(kThreads, 0));
  UniqueHKey parent;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Threads", 0, KEY_READ, parent.put()),
            ERROR_SUCCESS);
  EXPECT_EQ(SubKeys(parent.get()).size(), static_cast<std::size_t>(kThreads));
}

}  // namespace
