/*
 * Tests CLingotta, which stores the language choice in the program's setting.ini and answers Query
 * with texts from a string library, Trelisk.so when the choice is traditional and Morvane.so when
 * it is simplified. Each test makes a ScopedRoot, so the setting file and any placed library start
 * fresh, and the library is placed through test_support before Query runs. BoxRecorder swaps in
 * its own message box presenter so the load-failure box can be counted and read instead of shown.
 * The last test opens the linked Lingotta library with dlopen and lists its dynamic symbols with
 * nm.
 */
#include "language/lingotta.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/win/message_box.h"
#include "platform/win/paths.h"
#include "tests/support/scoped_root.h"
#include "tests/support/script_files.h"
#include "tests/support/string_libraries.h"

namespace {

namespace fs = std::filesystem;

// The setting file of this test program: the local application data folder, the program's
// base name, userdata\setting.ini.
fs::path SettingFile() {
  return *win::ToHostPath(win::SHGetFolderPath(win::CSIDL_LOCAL_APPDATA) + L"\\" +
                          fs::read_symlink("/proc/self/exe").filename().wstring() +
                          L"\\userdata\\setting.ini");
}

void WriteSetting(const std::string& text) {
  // The folders are made first because each ScopedRoot starts empty and WriteFile is given only
  // the file's path.
  fs::create_directories(SettingFile().parent_path());
  test_support::WriteFile(SettingFile(), text);
}

// Records the message boxes instead of showing them.
class BoxRecorder {
 public:
  // The lambda holds this, so a BoxRecorder must stay where it was made while its presenter is
  // installed; answering IDOK stands for a person pressing OK.
  BoxRecorder() {
    old_ = win::SetMessageBoxPresenter([this](win::HWND owner, const std::wstring& text,
                                              const std::wstring& caption, win::UINT type) {
      boxes.push_back({owner, text, caption, type});
      return win::IDOK;
    });
  }
  // Puts back whatever presenter was there before, so boxes after the recorder's scope are not
  // recorded into a dead object.
  ~BoxRecorder() { win::SetMessageBoxPresenter(old_); }
  struct Box {
    win::HWND owner;
    std::wstring text;
    std::wstring caption;
    win::UINT type;
  };
  std::vector<Box> boxes;

 private:
  win::MessageBoxPresenter old_;
};

TEST(GetLanguageTypeTest, OnlyExactlyTradIsTraditional) {
  const struct {
    // A null file means no setting.ini is written for that case.
    const char* file;  // null: no setting.ini
    LanguageType expected;
  } cases[] = {
      {nullptr, kLanguageSimplified},
      {"[basic]\nx=1\n", kLanguageSimplified},
      {"[language]\n", kLanguageSimplified},
      {"[language]\nlanguageSource=trad\n", kLanguageTraditional},
      {"[Language]\nLANGUAGESOURCE=trad\n", kLanguageTraditional},  // names match in any case
      {"[language]\nlanguageSource=Trad\n", kLanguageSimplified},
      {"[language]\nlanguageSource=TRAD\n", kLanguageSimplified},
      {"[language]\nlanguageSource=\"trad \"\n", kLanguageSimplified},
      {"[language]\nlanguageSource=tradx\n", kLanguageSimplified},
      {"[language]\nlanguageSource=simp\n", kLanguageSimplified},
      {"[language]\nlanguageSource=\n", kLanguageSimplified},
      {"[language]\nlanguageSource=繁體\n", kLanguageSimplified},
      {"\xff\xfe\x00garbage[[[\n=\n", kLanguageSimplified},
  };
  // A new ScopedRoot for each case, so a setting.ini written by one case is never read by the
  // next.
  for (const auto& c : cases) {
    test_support::ScopedRoot root;
    if (c.file != nullptr) WriteSetting(c.file);
    EXPECT_EQ(CLingotta().GetLanguageType(), c.expected) << (c.file ? c.file : "(no file)");
  }
}

TEST(GetLanguageTypeTest, AValueLongerThanTheBufferIsNotTrad) {
  test_support::ScopedRoot root;
  // The value begins with trad but is 404 characters long; a read cut short at some buffer size
  // must not leave the word trad and pass as traditional.
  WriteSetting("[language]\nlanguageSource=trad" + std::string(400, 'x') + "\n");
  EXPECT_EQ(CLingotta().GetLanguageType(), kLanguageSimplified);
}

TEST(ChangeLanguageTest, StoresSimpOrTradAndNothingElse) {
  test_support::ScopedRoot root;
  CLingotta lingotta;
  lingotta.ChangeLanguage(kLanguageTraditional);
  EXPECT_NE(test_support::ReadFile(SettingFile()).find("languageSource=trad"), std::string::npos);
  EXPECT_EQ(CLingotta().GetLanguageType(), kLanguageTraditional);
  // The skin name follows the stored language: skin2.ui for traditional here, skin.ui for
  // simplified below.
  EXPECT_STREQ(CLingotta().ChangeSkinName(), L"skin2.ui");

  const std::string before = test_support::ReadFile(SettingFile());
  // Values that are neither language type must leave the file byte for byte as it was.
  for (const int other : {2, -1, 7}) {
    CLingotta().ChangeLanguage(static_cast<LanguageType>(other));
    EXPECT_EQ(test_support::ReadFile(SettingFile()), before) << other;
  }

  CLingotta().ChangeLanguage(kLanguageSimplified);
  EXPECT_NE(test_support::ReadFile(SettingFile()).find("languageSource=simp"), std::string::npos);
  EXPECT_EQ(CLingotta().GetLanguageType(), kLanguageSimplified);
  EXPECT_STREQ(CLingotta().ChangeSkinName(), L"skin.ui");
}

TEST(ChangeLanguageTest, KeepsTheOtherSectionsOfTheSettingFile) {
  test_support::ScopedRoot root;
  WriteSetting("[account]\nuserName=甲\n[basic]\nisAutoRun=1\n");
  // Only the language section is written; the account and basic sections must survive the rewrite.
  CLingotta().ChangeLanguage(kLanguageTraditional);
  const std::string text = test_support::ReadFile(SettingFile());
  EXPECT_NE(text.find("userName=甲"), std::string::npos) << text;
  EXPECT_NE(text.find("isAutoRun=1"), std::string::npos) << text;
}

TEST(QueryTest, TraditionalTextsComeFromTrelisk) {
  test_support::ScopedRoot root;
  // Trelisk is placed and the language set before any Query, since Query picks its library from
  // the stored language.
  test_support::PlaceStringLibrary(PARVOLO_TRELISK, "Trelisk.so");
  CLingotta().ChangeLanguage(kLanguageTraditional);
  const struct {
    unsigned id;
    const wchar_t* text;
  } cases[] = {
      {1000, L"記住賬號"}, {1003, L"忘記密碼？"}, {1006, L"帕沃洛遊戲平台"}, {1011, L"最小化至系統托盤"},
      {1015, L"最小化至系統托盤"}, {1021, L"可用空間:"}, {1025, L"同時下載數量"}, {1026, L"繁体版"},
      {1027, L"#"},
  };
  BoxRecorder boxes;
  for (const auto& c : cases) {
    wchar_t buffer[kLingottaTextCapacity] = {};
    EXPECT_TRUE(CLingotta().Query(c.id, buffer)) << c.id;
    EXPECT_STREQ(buffer, c.text) << c.id;
  }
  // Every id from 1000 to 1027 must give a non-empty text, and no Query may show a box.
  for (unsigned id = 1000; id <= 1027; ++id) {
    wchar_t buffer[kLingottaTextCapacity] = {};
    EXPECT_TRUE(CLingotta().Query(id, buffer));
    EXPECT_NE(buffer[0], L'\0') << id;
  }
  EXPECT_TRUE(boxes.boxes.empty());
}

TEST(QueryTest, IdsWithoutATextGiveTrueAndLeaveTheBufferAsTheStringLoaderDoes) {
  test_support::ScopedRoot root;
  test_support::PlaceStringLibrary(PARVOLO_TRELISK, "Trelisk.so");
  CLingotta().ChangeLanguage(kLanguageTraditional);
  const struct {
    unsigned id;
    const wchar_t* expected;  // the sentinel stays, or the group's empty string
  } cases[] = {
      {0, L"sentinel"},     {999, L""},   // 992-1007 is a group with texts
      {1028, L""},          {1040, L"sentinel"}, {5000, L"sentinel"}, {0xFFFFFFFFu, L"sentinel"},
  };
  for (const auto& c : cases) {
    wchar_t buffer[kLingottaTextCapacity] = L"sentinel";
    EXPECT_TRUE(CLingotta().Query(c.id, buffer)) << c.id;
    EXPECT_STREQ(buffer, c.expected) << c.id;
  }
}

TEST(QueryTest, SimplifiedTextsComeFromMorvaneWhenItIsThere) {
  test_support::ScopedRoot root;
  test_support::PlaceStringLibrary(PARVOLO_TEST_MORVANE, "Morvane.so");
  BoxRecorder boxes;
  wchar_t buffer[kLingottaTextCapacity] = {};
  EXPECT_TRUE(CLingotta().Query(1000, buffer));
  EXPECT_STREQ(buffer, L"记住账号");
  EXPECT_TRUE(boxes.boxes.empty());
}

// A string library that cannot be loaded: the load-failure box for every text, false, and the
// buffer untouched.
TEST(QueryTest, AStringLibraryThatCannotBeLoadedShowsTheBoxForEveryText) {
  // Read once, so every case below is cut from the same bytes of the real library.
  const auto trelisk = test_support::ReadFile(PARVOLO_TRELISK);
  const struct {
    std::string name;
    LanguageType language;
    std::string library;  // empty: none placed
  } cases[] = {
      {"simplified, no Morvane", kLanguageSimplified, ""},
      {"traditional, no Trelisk", kLanguageTraditional, ""},
      {"empty file", kLanguageTraditional, std::string()},
      {"not a library", kLanguageTraditional, "this is text, not a library\n"},
      {"ELF header only", kLanguageTraditional, trelisk.substr(0, 64)},
      {"truncated to 200 bytes", kLanguageTraditional, trelisk.substr(0, 200)},
      {"truncated to a half", kLanguageTraditional, trelisk.substr(0, trelisk.size() / 2)},
      {"one byte short", kLanguageTraditional, trelisk.substr(0, trelisk.size() - 1)},
  };
  for (const auto& c : cases) {
    test_support::ScopedRoot root;
    CLingotta().ChangeLanguage(c.language);
    // The empty-file case is the only one with an empty library that still writes a file; for the
    // others an empty string means nothing is placed.
    if (c.name == "empty file" || !c.library.empty()) {
      fs::create_directories(test_support::StringLibraryFolder());
      test_support::WriteFile(test_support::StringLibraryFolder() / "Trelisk.so", c.library);
    }
    BoxRecorder boxes;
    for (unsigned id : {1000u, 1001u}) {
      wchar_t buffer[kLingottaTextCapacity] = L"sentinel";
      EXPECT_FALSE(CLingotta().Query(id, buffer)) << c.name;
      EXPECT_STREQ(buffer, L"sentinel") << c.name;
    }
    // One box per failed Query, so the two ids give two boxes; only the first is checked field by
    // field.
    ASSERT_EQ(boxes.boxes.size(), 2u) << c.name;
    EXPECT_EQ(boxes.boxes[0].owner, nullptr);
    EXPECT_EQ(boxes.boxes[0].text, L"加载资源文件失败！");
    EXPECT_EQ(boxes.boxes[0].caption, L"a");
    EXPECT_EQ(boxes.boxes[0].type, win::MB_OK);
  }
}

// Every truncation of the string library is refused before the loader maps it.
TEST(QueryTest, EveryTruncationOfTheStringLibraryIsRefused) {
  test_support::ScopedRoot root;
  CLingotta().ChangeLanguage(kLanguageTraditional);
  const auto trelisk = test_support::ReadFile(PARVOLO_TRELISK);
  fs::create_directories(test_support::StringLibraryFolder());
  BoxRecorder boxes;
  // The step is a 97th of the size, at least 1, so about 97 cuts are tried from 0 bytes up, each
  // shorter than the whole file; for a 9700-byte library the sizes are 0, 100, 200 and on to 9600.
  for (std::size_t size = 0; size < trelisk.size(); size += std::max<std::size_t>(1, trelisk.size() / 97)) {
    test_support::WriteFile(test_support::StringLibraryFolder() / "Trelisk.so", trelisk.substr(0, size));
    wchar_t buffer[kLingottaTextCapacity] = L"sentinel";
    EXPECT_FALSE(CLingotta().Query(1006, buffer)) << size;
    EXPECT_STREQ(buffer, L"sentinel") << size;
  }
  // The whole library is written back last, showing that the same place and name load once the
  // file is complete.
  test_support::WriteFile(test_support::StringLibraryFolder() / "Trelisk.so", trelisk);
  wchar_t buffer[kLingottaTextCapacity] = {};
  EXPECT_TRUE(CLingotta().Query(1006, buffer));
  EXPECT_STREQ(buffer, L"帕沃洛遊戲平台");
}

// The file of a library the system has, found through the loader.
fs::path SystemLibrary(const char* soname, const char* symbol) {
  // Opening the soname makes the loader resolve it; dladdr on one of its symbols then gives the
  // file it came from, and the handle is closed before returning, so an empty path means the
  // library or symbol was not found.
  void* library = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return {};
  Dl_info info;
  const bool found = dladdr(dlsym(library, symbol), &info) != 0 && info.dli_fname != nullptr;
  fs::path path = found ? fs::path(info.dli_fname) : fs::path();
  dlclose(library);
  return path;
}

TEST(QueryTest, ALibraryWithoutAStringTableGivesTrueAndNoText) {
  test_support::ScopedRoot root;
  const fs::path zlib = SystemLibrary("libz.so.1", "zlibVersion");
  ASSERT_FALSE(zlib.empty());
  // A real shared library that the loader accepts but that holds no string table: Query gives
  // true, leaves the buffer, and shows no box.
  test_support::PlaceStringLibrary(zlib, "Trelisk.so");  // a library, but no string library
  CLingotta().ChangeLanguage(kLanguageTraditional);
  BoxRecorder boxes;
  wchar_t buffer[kLingottaTextCapacity] = L"sentinel";
  EXPECT_TRUE(CLingotta().Query(1000, buffer));
  EXPECT_STREQ(buffer, L"sentinel");
  EXPECT_TRUE(boxes.boxes.empty());
}

TEST(QueryTest, ALibraryInTheCurrentFolderIsNeverLoaded) {
  // This test program's folder holds no string library; a planted one in the current folder
  // is never loaded.
  test_support::ScopedRoot root;
  CLingotta().ChangeLanguage(kLanguageTraditional);
  const fs::path planted = root.path() / "cwd";
  fs::create_directories(planted);
  fs::copy_file(PARVOLO_TRELISK, planted / "Trelisk.so");
  const fs::path old = fs::current_path();
  // The current folder is changed only around the Query; EXPECT_FALSE does not return, so the old
  // folder is always put back before the checks below.
  fs::current_path(planted);
  BoxRecorder boxes;
  wchar_t buffer[kLingottaTextCapacity] = L"sentinel";
  EXPECT_FALSE(CLingotta().Query(1000, buffer));
  fs::current_path(old);
  // One box: the Query found no library where it looks and did not fall back to the planted one.
  EXPECT_EQ(boxes.boxes.size(), 1u);
}

TEST(LingottaExportsTest, TheLibraryExportsItsFunctionAndVariableButNoPlatformCall) {
  // RTLD_NOLOAD gives a handle only to a library already loaded, so this checks that the test
  // program is linked to it rather than loading it anew.
  void* library = dlopen(PARVOLO_LINGOTTA, RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(library, nullptr) << "the test program links the library";
  auto* function = reinterpret_cast<int (*)()>(dlsym(library, "fnLingotta"));
  ASSERT_NE(function, nullptr);
  EXPECT_EQ(function(), 42);
  auto* variable = static_cast<int*>(dlsym(library, "nLingotta"));
  ASSERT_NE(variable, nullptr);
  EXPECT_EQ(*variable, 0);
  dlclose(library);

  // The settings writer, the library loader and the message box stay the program's (one of
  // each per process): the library defines none of the platform's or foundation's calls.
  FILE* pipe = popen("nm -D --defined-only '" PARVOLO_LINGOTTA "'", "r");
  ASSERT_NE(pipe, nullptr);
  std::string symbols;
  char line[512];
  while (fgets(line, sizeof line, pipe) != nullptr) symbols += line;
  EXPECT_EQ(pclose(pipe), 0);
  // The mangled name of CLingotta::Query(unsigned int, wchar_t*) must be exported, while nothing
  // in the win, foundation or language namespaces is defined there.
  EXPECT_NE(symbols.find("_ZN9CLingotta5QueryEjPw"), std::string::npos) << symbols;
  EXPECT_EQ(symbols.find("_ZN3win"), std::string::npos) << symbols;
  EXPECT_EQ(symbols.find("_ZN10foundation"), std::string::npos) << symbols;
  EXPECT_EQ(symbols.find("_ZN8language"), std::string::npos) << symbols;
}

}  // namespace
