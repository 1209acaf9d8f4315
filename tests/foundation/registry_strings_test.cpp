// Many string values read in one registry pass give what one read each gives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/registry_helpers.h"
#include "platform/win/registry.h"
#include "tests/support/registry_values.h"
#include "tests/support/scoped_root.h"

namespace foundation {
namespace {

// Values go into two hives plus a number and over-long strings. One ReadRegStringsW call then
// reads them all, and each result is checked against what the single ReadRegStringW call returns
// for the same request.
TEST(ReadRegStringsW, GivesWhatOneReadEachGives) {
  // A fresh registry root for this test only.
  test_support::ScopedRoot root;
  test_support::SetRegistryString(win::HKEY_LOCAL_MACHINE, L"SOFTWARE\\Game1", L"Path", L"C:\\G1");
  test_support::SetRegistryString(win::HKEY_LOCAL_MACHINE, L"SOFTWARE\\Game2\\Sub", L"Path",
                                  L"D:\\游戏");
  test_support::SetRegistryString(win::HKEY_CURRENT_USER, L"SOFTWARE\\TesselClient\\Games\\10001",
                                  L"Path", L"E:\\Games\\One");
  // 2047 characters is the longest string read back whole; 2048 reads as empty, in the batch as in
  // the single read.
  test_support::SetRegistryString(win::HKEY_LOCAL_MACHINE, L"SOFTWARE\\Long", L"Path",
                                  std::wstring(2047, L'x'));
  test_support::SetRegistryString(win::HKEY_LOCAL_MACHINE, L"SOFTWARE\\TooLong", L"Path",
                                  std::wstring(2048, L'x'));
  {
    // The block closes the key handle before the reads start.
    win::UniqueHKey key;
    ASSERT_EQ(win::RegCreateKeyW(win::HKEY_LOCAL_MACHINE, L"SOFTWARE\\Number", key.put()),
              win::ERROR_SUCCESS);
    const win::DWORD value = 7;
    ASSERT_EQ(win::RegSetValueExW(key.get(), L"Path", 0, win::REG_DWORD,
                                  reinterpret_cast<const win::BYTE*>(&value), sizeof value),
              win::ERROR_SUCCESS);
  }
  // Results come back one per request, in request order. Beyond the marked cases, the list holds a
  // sub key with leading, doubled and trailing backslashes, the HKEY_USERS hive, an unknown root
  // name and an empty sub key.
  const std::vector<RegStringRequest> requests = {
      {L"HKEY_LOCAL_MACHINE", L"SOFTWARE\\Game1", L"Path"},
      {L"HKEY_LOCAL_MACHINE", L"software\\GAME1", L"path"},  // names ignore case
      {L"HKEY_LOCAL_MACHINE", L"\\SOFTWARE\\\\Game2\\Sub\\", L"Path"},
      {L"HKEY_LOCAL_MACHINE", L"SOFTWARE\\Game2", L"Path"},   // key without the value
      {L"HKEY_LOCAL_MACHINE", L"SOFTWARE\\Game3", L"Path"},   // no such key
      {L"HKEY_LOCAL_MACHINE", L"SOFTWARE\\Game1", L"Other"},  // no such value
      {L"HKEY_CURRENT_USER", L"SOFTWARE\\TesselClient\\Games\\10001", L"Path"},
      {L"HKEY_CURRENT_USER", L"SOFTWARE\\Game1", L"Path"},    // another hive
      {L"HKEY_USERS", L"SOFTWARE\\Game1", L"Path"},
      {L"HKEY_NOWHERE", L"SOFTWARE\\Game1", L"Path"},
      {L"HKEY_LOCAL_MACHINE", L"SOFTWARE\\Number", L"Path"},  // not a string
      {L"HKEY_LOCAL_MACHINE", L"SOFTWARE\\Long", L"Path"},
      {L"HKEY_LOCAL_MACHINE", L"SOFTWARE\\TooLong", L"Path"},
      {L"HKEY_LOCAL_MACHINE", L"", L"Path"},
  };
  const std::vector<std::wstring> texts = ReadRegStringsW(requests);
  ASSERT_EQ(texts.size(), requests.size());
  for (std::size_t i = 0; i < requests.size(); ++i) {
    const RegStringRequest& request = requests[i];
    // The index is streamed so that a failure names its request.
    EXPECT_EQ(texts[i], ReadRegStringW(request.root_name, request.sub_key, request.value_name))
        << i;
  }
  // Fixed values pin the agreement down: the stray backslashes in request 2 are ignored, and the
  // 2048-character value in request 12 is empty.
  EXPECT_EQ(texts[0], L"C:\\G1");
  EXPECT_EQ(texts[1], L"C:\\G1");
  EXPECT_EQ(texts[2], L"D:\\游戏");
  EXPECT_EQ(texts[6], L"E:\\Games\\One");
  EXPECT_EQ(texts[11].size(), 2047u);
  EXPECT_TRUE(texts[12].empty());
  // An empty request list gives an empty result.
  EXPECT_TRUE(ReadRegStringsW({}).empty());
}

// Calls the lower-level batch read directly; each RegStringRead gets its own result code, value
// type and text.
TEST(RegReadStringValuesW, ReportsWhatTheSingleCallsReport) {
  test_support::ScopedRoot root;
  test_support::SetRegistryString(win::HKEY_CURRENT_USER, L"A\\B", L"V", L"text");
  // A read of value V under `sub_key`.
  const auto read_of = [](win::HKEY hive, const wchar_t* sub_key) {
    win::RegStringRead read;
    read.root = hive;
    read.sub_key = sub_key;
    read.value_name = L"V";
    return read;
  };
  // The four reads are: a present value, a missing key, a null root, and key A, which exists only
  // as a parent and has no V value.
  std::vector<win::RegStringRead> reads = {
      read_of(win::HKEY_CURRENT_USER, L"A\\B"), read_of(win::HKEY_CURRENT_USER, L"A\\C"),
      read_of(nullptr, L"A\\B"), read_of(win::HKEY_CURRENT_USER, L"A")};
  win::RegReadStringValuesW(reads);
  EXPECT_EQ(reads[0].result, win::ERROR_SUCCESS);
  EXPECT_EQ(reads[0].type, win::REG_SZ);
  EXPECT_EQ(reads[0].text, L"text");
  EXPECT_EQ(reads[1].result, win::ERROR_FILE_NOT_FOUND);
  // A null root gives ERROR_INVALID_HANDLE, and a key that exists without the value gives
  // ERROR_FILE_NOT_FOUND, just like a missing key.
  EXPECT_EQ(reads[2].result, win::ERROR_INVALID_HANDLE);
  EXPECT_EQ(reads[3].result, win::ERROR_FILE_NOT_FOUND);
}

}  // namespace
}  // namespace foundation
