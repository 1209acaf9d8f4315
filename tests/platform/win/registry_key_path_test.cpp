// A key path as the registry store walks it: its parts between backslashes, empty parts
// (doubled, leading or trailing backslashes) skipped.
#include "platform/win/registry_store.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Case {
  std::wstring path;
  std::vector<std::wstring> parts;
};

TEST(RegistryKeyPath, SplitsIntoItsPartsWithoutEmptyOnes) {
  const Case cases[] = {
      {L"", {}},
      {L"\\", {}},
      {L"SOFTWARE", {L"SOFTWARE"}},
      {L"SOFTWARE\\Game10000", {L"SOFTWARE", L"Game10000"}},
      {L"\\SOFTWARE\\\\Maker\\Game\\", {L"SOFTWARE", L"Maker", L"Game"}},
      {L"a\\b\\c", {L"a", L"b", L"c"}},
      {L"Software\\游戏\\ 空格 ", {L"Software", L"游戏", L" 空格 "}},
  };
  for (const Case& c : cases) EXPECT_EQ(win::registry_store::SplitKeyPath(c.path), c.parts);
}

}  // namespace
