// Libraries are loaded for their string tables as data: none of their code runs, and each
// handle is freed once.
#include "platform/win/string_resource.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "tests/support/scoped_root.h"
#include "tests/support/string_libraries.h"

namespace {

namespace fs = std::filesystem;

TEST(StringLibrary, ItsTableIsReadAndNoneOfItsCodeRuns) {
  test_support::ScopedRoot root;
  const fs::path mark = root.path() / "constructor-ran";
  setenv("PARVOLO_CONSTRUCTOR_MARK", mark.c_str(), 1);
  test_support::PlaceStringLibrary(PARVOLO_CONSTRUCTOR_LIBRARY, "ConstructorStrings.so");
  const win::HMODULE library = win::LoadLibraryW(L"ConstructorStrings.dll");
  ASSERT_NE(library, nullptr);
  wchar_t buffer[16] = L"sentinel";
  EXPECT_EQ(win::LoadStringW(library, 7, buffer, 16), 5);
  EXPECT_STREQ(buffer, L"seven");
  EXPECT_EQ(win::LoadStringW(library, 8, buffer, 16), 1);
  EXPECT_STREQ(buffer, L"八");
  EXPECT_TRUE(win::FreeLibrary(library));
  EXPECT_FALSE(fs::exists(mark));
  unsetenv("PARVOLO_CONSTRUCTOR_MARK");
}

TEST(StringLibrary, EachHandleIsFreedOnceAndAFreedOneHasNoTexts) {
  test_support::ScopedRoot root;
  test_support::PlaceStringLibrary(PARVOLO_CONSTRUCTOR_LIBRARY, "ConstructorStrings.so");
  const win::HMODULE first = win::LoadLibraryW(L"ConstructorStrings.dll");
  const win::HMODULE second = win::LoadLibraryW(L"ConstructorStrings.dll");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(win::FreeLibrary(first));
  EXPECT_FALSE(win::FreeLibrary(first));
  wchar_t buffer[16] = L"sentinel";
  EXPECT_EQ(win::LoadStringW(first, 7, buffer, 16), 0);
  EXPECT_STREQ(buffer, L"sentinel");
  EXPECT_EQ(win::LoadStringW(second, 7, buffer, 16), 5);  // the other load stands
  EXPECT_TRUE(win::FreeLibrary(second));
  EXPECT_FALSE(win::FreeLibrary(nullptr));
  EXPECT_EQ(win::LoadStringW(win::GetModuleHandleW(nullptr), 7, buffer, 16), 0);
}

// A library replaced in its place between two loads: the second load reads the new file.
TEST(StringLibrary, ALoadAfterTheFileChangedReadsTheNewFile) {
  test_support::ScopedRoot root;
  test_support::PlaceStringLibrary(PARVOLO_CONSTRUCTOR_LIBRARY, "ConstructorStrings.so");
  const win::HMODULE before = win::LoadLibraryW(L"ConstructorStrings.dll");
  ASSERT_NE(before, nullptr);
  std::filesystem::resize_file(test_support::StringLibraryFolder() / "ConstructorStrings.so", 100);
  EXPECT_EQ(win::LoadLibraryW(L"ConstructorStrings.dll"), nullptr);  // truncated: refused
  wchar_t buffer[16] = {};
  EXPECT_EQ(win::LoadStringW(before, 7, buffer, 16), 5);  // the loaded copy is whole
  EXPECT_TRUE(win::FreeLibrary(before));
}

}  // namespace
