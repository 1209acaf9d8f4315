/*
 * Tests SettingStore, which loads four records (account, basic, download, update) from an INI file
 * and saves them back. The fixture maps a Windows path to a host folder that it empties before
 * each test, and it injects a drive snapshot with only C:, so the default download path is
 * C:\VTGameFile\. The tests cover the default file, recovery from damaged files, the parsing rules
 * per key, savers that rewrite only changed keys, password protection with a per-user key file,
 * whole records under concurrent reads, and the drive chooser.
 */
#include "foundation/setting_store.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <sstream>
#include <thread>
#include <vector>

#include "foundation/protected_text.h"
#include "tests/support/log_capture.h"
#include "platform/win/paths.h"

namespace {
namespace fs = std::filesystem;
using foundation::AccountSetting;
using foundation::BasicSetting;
using foundation::DownloadSetting;
using foundation::SettingStore;
using foundation::UpdateSetting;

// Windows form of the settings file; ToHostPath gives its place on disk.
constexpr const wchar_t* kFile = L"C:\\store\\setting.ini";
// A 32-hex-digit value used as the password in the protection tests.
constexpr const wchar_t* kDigest = L"e14fcd72fc01736928c70c08a0328de5";

foundation::DriveSnapshot OnlyDriveC() {
  return {L"C:\\", {{L"C:\\", true, 1000}}};
}

class SettingStoreTest : public testing::Test {
 protected:
  // Each test, and each damaged-file case, starts from an empty settings folder.
  void SetUp() override {
    host_ = *win::ToHostPath(kFile);
    fs::remove_all(host_.parent_path());
    fs::create_directories(host_.parent_path());
  }
  std::unique_ptr<SettingStore> NewStore() {
    return std::make_unique<SettingStore>(kFile, OnlyDriveC);
  }
  // Loads all four records, as a store must before its records reflect the file.
  std::unique_ptr<SettingStore> LoadedStore() {
    auto store = NewStore();
    store->LoadAccount();
    store->LoadBasic();
    store->LoadDownload();
    store->LoadUpdate();
    return store;
  }
  // Overwrites the settings file with the given bytes.
  void WriteRaw(const std::string& bytes) { std::ofstream(host_, std::ios::binary) << bytes; }
  std::string ReadRaw() const {
    std::ifstream in(host_, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // The value of a key as the file holds it (first match of "key=").
  std::string RawValue(const std::string& key) const {
    std::istringstream lines(ReadRaw());
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
    }
    // This marker cannot be a stored value, so an absent key differs from an empty one.
    return "<missing>";
  }
  fs::path host_;
};

// The exact bytes CreateDefaultFile writes: LF line ends, keys in this order, and an empty
// userName and passWord. Key names are spelled as the file holds them.
constexpr const char* kDefaultFile =
    "[account]\nisAutoLogin=false\nuserName=\npassWord=\nisRemeberMe=false\n"
    "[basic]\ncliclCloseButton=1\nrunGame=0\nisAutoRun=false\n"
    "[download]\ndownloadPath=C:\\VTGameFile\\\nisDetele=false\nisSpeedLimit=false\n"
    "isUploadLimit=false\nspeedLimit=0\n"
    "[update]\nupdateAction=0\n";

// The file is written once, together with the download folder; a second call returns false and
// leaves the file alone. Loading the file gives default-constructed records, except downloadPath,
// which the file fills in.
TEST_F(SettingStoreTest, FirstStartWritesTheDefaultFileWhichLoadsAsConstructed) {
  auto store = NewStore();
  ASSERT_TRUE(store->CreateDefaultFile());
  EXPECT_EQ(ReadRaw(), kDefaultFile);
  EXPECT_TRUE(fs::is_directory(*win::ToHostPath(L"C:\\VTGameFile")));
  EXPECT_FALSE(store->CreateDefaultFile());
  EXPECT_EQ(ReadRaw(), kDefaultFile);

  auto loaded = LoadedStore();
  EXPECT_EQ(loaded->Account(), AccountSetting{});
  EXPECT_EQ(loaded->Basic(), BasicSetting{});
  DownloadSetting download;
  download.downloadPath = L"C:\\VTGameFile\\";
  EXPECT_EQ(loaded->Download(), download);
  EXPECT_EQ(loaded->Update(), UpdateSetting{});
}

// Little-endian UTF-16 with the FF FE byte-order mark, low byte first.
std::string Utf16LeWithMark(std::u16string_view text) {
  std::string bytes = "\xFF\xFE";
  for (char16_t c : text) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  return bytes;
}

// The damaged copies kept beside the settings file.
std::vector<fs::path> DamagedCopies(const fs::path& file) {
  std::vector<fs::path> copies;
  for (const auto& entry : fs::directory_iterator(file.parent_path())) {
    // Copies are found by their setting.ini.damaged- name prefix.
    if (entry.path().filename().string().rfind("setting.ini.damaged-", 0) == 0) copies.push_back(entry.path());
  }
  return copies;
}

// A file that is no INI file at all is logged, kept aside as it was and replaced by the
// defaults; an odd but readable one is left alone.
TEST_F(SettingStoreTest, ADamagedFileIsKeptAsideAndReplacedAndASoundOneStays) {
  std::string garbage;
  // Bytes from a fixed formula, so the input is the same on every run.
  for (int i = 0; i < 3000; ++i) garbage.push_back(static_cast<char>((i * 131 + 7) & 0xFF));
  // With its mark the UTF-16 text is accepted; without it, the zero high bytes count as control
  // characters.
  const std::string utf16 = Utf16LeWithMark(u"[basic]\r\nrunGame=2\r\n");
  const struct {
    const char* name;
    std::string bytes;
    const char* cause;  // null: sound
  } cases[] = {
      {"binary garbage", garbage, "control characters"},
      {"NULs in a readable file", std::string("[basic]\nrunGame=2\n\0\0\0\0", 22), "control characters"},
      {"UTF-16 without its mark", utf16.substr(2), "control characters"},
      {"words without a section", "this is not\nuserName=bob\n", "no section"},
      {"an unknown key and a comment", "; mine\n[basic]\ncliclCloseButton=2\nmyOwnKey=hello\n", nullptr},
      {"ANSI text", "[account]\nuserName=\xD5\xC5\xC8\xFD\n", nullptr},
      {"UTF-16 with its mark", utf16, nullptr},
      {"empty", "", nullptr},
      {"only a comment", "# nothing yet\n", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // SetUp empties the folder again, so copies left by earlier cases are not counted.
    SetUp();
    WriteRaw(c.bytes);
    test_support::LogCapture log;
    auto store = NewStore();
    const bool written = store->CreateDefaultFile();
    const std::vector<fs::path> copies = DamagedCopies(host_);
    // An accepted file stays byte for byte, no copy is made, and no log line mentions damage.
    if (c.cause == nullptr) {
      EXPECT_FALSE(written);
      EXPECT_EQ(ReadRaw(), c.bytes);
      EXPECT_TRUE(copies.empty());
      EXPECT_EQ(log.Count("damaged"), 0) << log.Text();
      continue;
    }
    // A damaged file is replaced by the defaults, and exactly one copy keeps the old bytes.
    // Exactly one log line names the file, the cause and the copy's file name.
    EXPECT_TRUE(written);
    EXPECT_EQ(ReadRaw(), kDefaultFile);
    ASSERT_EQ(copies.size(), 1u);
    std::ifstream in(copies.front(), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.bytes);
    const auto lines = log.LinesWith(host_.string() + " is damaged");
    ASSERT_EQ(lines.size(), 1u) << log.Text();
    EXPECT_NE(lines.front().find(c.cause), std::string::npos) << lines.front();
    EXPECT_NE(lines.front().find(copies.front().filename().string()), std::string::npos) << lines.front();
    // After the replacement, loading gives the default basic record.
    EXPECT_EQ(LoadedStore()->Basic(), BasicSetting{});
  }
}

// A file damaged again and again keeps only the newest few copies.
TEST_F(SettingStoreTest, OnlyTheNewestDamagedCopiesAreKept) {
  // Six damaged files in a row, each containing a NUL; each round damages the file again, so each
  // call makes a new copy.
  for (int i = 0; i < 6; ++i) {
    WriteRaw(std::string("damaged ") + std::to_string(i) + std::string(1, '\0'));
    EXPECT_TRUE(NewStore()->CreateDefaultFile());
  }
  std::vector<std::string> kept;
  for (const fs::path& copy : DamagedCopies(host_)) {
    std::ifstream in(copy, std::ios::binary);
    kept.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // The copies' names are not checked, so their contents are sorted; only rounds 3, 4 and 5
  // remain.
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(kept, (std::vector<std::string>{std::string("damaged 3\0", 10), std::string("damaged 4\0", 10),
                                            std::string("damaged 5\0", 10)}));
}

// With no file, loading does not create one. Absent keys take fallbacks that differ from the
// default file: text fields read as failed, and isAutoRun, isSpeedLimit and isUploadLimit read as
// true.
TEST_F(SettingStoreTest, MissingFileGivesTheDefaultTexts) {
  auto store = LoadedStore();
  EXPECT_FALSE(fs::exists(host_));
  const AccountSetting account = store->Account();
  EXPECT_EQ(account.userName, L"failed");
  EXPECT_EQ(account.passWord, L"failed");
  EXPECT_FALSE(account.isRemeberMe);
  EXPECT_FALSE(account.isAutoLogin);
  EXPECT_EQ(store->Basic().cliclCloseButton, 1);
  EXPECT_EQ(store->Basic().runGame, 0);
  EXPECT_TRUE(store->Basic().isAutoRun);
  const DownloadSetting download = store->Download();
  EXPECT_EQ(download.downloadPath, L"C:\\VTGameFile\\");
  EXPECT_TRUE(download.isSpeedLimit);
  EXPECT_TRUE(download.isUploadLimit);
  EXPECT_FALSE(download.isDetele);
  EXPECT_EQ(download.speedLimit, 0);
  EXPECT_EQ(download.downloadMode, 0);
  EXPECT_EQ(store->Update().updateAction, 0);
}

// Each case writes one file and checks a freshly loaded store against the rules for those keys.
TEST_F(SettingStoreTest, ReadingRules) {
  struct Case {
    std::string file;
    std::function<void(const SettingStore&)> check;
  };
  const std::vector<Case> cases = {
      {"[basic]\ncliclCloseButton=3\nrunGame=1\n",
       [](const SettingStore& s) {
         // cliclCloseButton=3 reads as 1 and runGame=1 reads as 0, while the next case keeps 2 for
         // both.
         EXPECT_EQ(s.Basic().cliclCloseButton, 1);
         EXPECT_EQ(s.Basic().runGame, 0);
       }},
      {"[basic]\ncliclCloseButton=2\nrunGame=2\nisAutoRun=FALSE\n",
       [](const SettingStore& s) {
         EXPECT_EQ(s.Basic().cliclCloseButton, 2);
         EXPECT_EQ(s.Basic().runGame, 2);
         // FALSE is not the exact word, so the true fallback stays.
         EXPECT_TRUE(s.Basic().isAutoRun);  // only "false" exactly is false
       }},
      {"[download]\ndownloadMode=true\nisDetele=True\nisSpeedLimit=yes\n",
       [](const SettingStore& s) {
         // A non-number gives 0; True and yes are not the exact word, so both read as false.
         EXPECT_EQ(s.Download().downloadMode, 0);
         EXPECT_FALSE(s.Download().isDetele);
         EXPECT_FALSE(s.Download().isSpeedLimit);
       }},
      {"[download]\ndownloadMode=2\nspeedLimit= 12abc\nuploadLimit=99999999999\n",
       [](const SettingStore& s) {
         EXPECT_EQ(s.Download().downloadMode, 2);
         // The leading space is skipped and digits stop at the letters, while 99999999999 clamps
         // to INT_MAX.
         EXPECT_EQ(s.Download().speedLimit, 12);
         EXPECT_EQ(s.Download().uploadLimit, INT_MAX);
         EXPECT_TRUE(s.Download().isSpeedLimit);  // key missing
       }},
      {"[download]\ndownloadPath=D:\\Games\ninstallPath=E:\\x\n",
       [](const SettingStore& s) {
         // Only downloadPath gets a backslash appended; installPath is kept as written, and the
         // next case shows a trailing '/' is already enough.
         EXPECT_EQ(s.Download().downloadPath, L"D:\\Games\\");
         EXPECT_EQ(s.Download().installPath, L"E:\\x");
       }},
      {"[download]\ndownloadPath=D:/Games/\n",
       [](const SettingStore& s) { EXPECT_EQ(s.Download().downloadPath, L"D:/Games/"); }},
      {"[download]\ndownloadPath=\n",
       [](const SettingStore& s) { EXPECT_EQ(s.Download().downloadPath, L"C:\\VTGameFile\\"); }},
      {"[update]\nupdateAction=1\n[account]\nuserName=张三\nisRemeberMe=true\nisAutoLogin=1\n",
       [](const SettingStore& s) {
         EXPECT_EQ(s.Update().updateAction, 1);
         // Non-ASCII UTF-8 text in the file reads back as the same wide string, and isAutoLogin=1
         // is not true.
         EXPECT_EQ(s.Account().userName, L"张三");
         EXPECT_TRUE(s.Account().isRemeberMe);
         EXPECT_FALSE(s.Account().isAutoLogin);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    WriteRaw(c.file);
    // Each case overwrites the file and loads a new store.
    c.check(*LoadedStore());
  }
}

TEST_F(SettingStoreTest, TruncatedOrGarbageFileLoadsDefaultsForWhatItLacks) {
  // The file is cut in the middle of a key. Keys before the cut keep their values, and the partial
  // runGa line is ignored.
  WriteRaw("[account]\nuserName=bob\n[basic]\ncliclCloseButton=2\nrunGa");
  auto store = LoadedStore();
  EXPECT_EQ(store->Account().userName, L"bob");
  EXPECT_EQ(store->Account().passWord, L"failed");
  EXPECT_EQ(store->Basic().cliclCloseButton, 2);
  EXPECT_EQ(store->Basic().runGame, 0);
  EXPECT_TRUE(store->Basic().isAutoRun);

  std::string garbage;
  for (int i = 0; i < 3000; ++i) garbage.push_back(static_cast<char>((i * 131 + 7) & 0xFF));
  WriteRaw(garbage);
  store = LoadedStore();
  EXPECT_EQ(store->Account().userName, L"failed");
  // A file of garbage gives every record the same fallbacks as a missing file.
  EXPECT_EQ(store->Basic(), (BasicSetting{1, 0, true}));
  EXPECT_EQ(store->Download().downloadPath, L"C:\\VTGameFile\\");
  EXPECT_TRUE(store->Download().isSpeedLimit);
}

// Saving unchanged records leaves the file byte for byte; a change rewrites only its own key's
// line, in place.
TEST_F(SettingStoreTest, SaversWriteOnlyChangedKeys) {
  NewStore()->CreateDefaultFile();
  auto store = LoadedStore();
  store->SaveAccount(store->Account());
  store->SaveBasic(store->Basic());
  store->SaveDownload(store->Download());
  store->SaveUpdate(store->Update());
  EXPECT_EQ(ReadRaw(), kDefaultFile);

  AccountSetting account = store->Account();
  account.isRemeberMe = true;
  store->SaveAccount(account);
  std::string expected = kDefaultFile;
  // 17 is the length of isRemeberMe=false.
  expected.replace(expected.find("isRemeberMe=false"), 17, "isRemeberMe=true");
  EXPECT_EQ(ReadRaw(), expected);

  DownloadSetting download = store->Download();
  download.speedLimit = 500;
  // reserved is not written to the file, yet the store keeps it, as the next check shows.
  download.reserved = 9;
  store->SaveDownload(download);
  expected.replace(expected.find("speedLimit=0"), 12, "speedLimit=500");
  EXPECT_EQ(ReadRaw(), expected);
  EXPECT_EQ(store->Download().reserved, 9);  // the whole record is taken

  // installPath and downloadMode are not in the default file, so saving them adds lines.
  // uploadLimit is unchanged and stays absent.
  download.installPath = L"D:\\装";
  download.downloadMode = 1;
  store->SaveDownload(download);
  EXPECT_EQ(RawValue("installPath"), "D:\\装");
  EXPECT_EQ(RawValue("downloadMode"), "1");
  EXPECT_EQ(RawValue("uploadLimit"), "<missing>");

  UpdateSetting update{2};
  store->SaveUpdate(update);
  EXPECT_EQ(RawValue("updateAction"), "2");
  // A new store reads back every value saved so far.
  auto reloaded = LoadedStore();
  EXPECT_EQ(reloaded->Download().installPath, L"D:\\装");
  EXPECT_EQ(reloaded->Download().speedLimit, 500);
  EXPECT_EQ(reloaded->Update().updateAction, 2);
  EXPECT_TRUE(reloaded->Account().isRemeberMe);
}

TEST_F(SettingStoreTest, WriteFailureStillChangesTheStore) {
  // C:\absent does not exist, so nothing can be written, yet the in-memory record still takes the
  // saved values.
  auto store = std::make_unique<SettingStore>(L"C:\\absent\\setting.ini", OnlyDriveC);
  EXPECT_FALSE(store->CreateDefaultFile());
  store->SaveBasic(BasicSetting{2, 2, true});
  EXPECT_EQ(store->Basic(), (BasicSetting{2, 2, true}));
}

// The stored password is in a form that LooksProtected recognizes, the plain value is absent from
// the file, and loading gives the original back. An empty password is written as an empty value.
TEST_F(SettingStoreTest, PasswordIsStoredProtectedAndLoadsBack) {
  NewStore()->CreateDefaultFile();
  auto store = LoadedStore();
  AccountSetting account = store->Account();
  account.userName = L"player";
  account.passWord = kDigest;
  store->SaveAccount(account);
  const std::string stored = RawValue("passWord");
  EXPECT_EQ(ReadRaw().find("e14fcd72fc01736928c70c08a0328de5"), std::string::npos);
  EXPECT_TRUE(foundation::LooksProtected(std::wstring(stored.begin(), stored.end())));
  EXPECT_EQ(LoadedStore()->Account().passWord, kDigest);

  account.passWord.clear();  // an empty password is stored empty
  store->SaveAccount(account);
  EXPECT_EQ(RawValue("passWord"), "");
}

// A plain password in the file loads as it is. The next save protects it even though no field
// changed, and a later save with nothing new leaves the file untouched.
TEST_F(SettingStoreTest, PasswordInTheClearLoadsAndIsProtectedAtTheNextSave) {
  WriteRaw("[account]\nuserName=player\npassWord=e14fcd72fc01736928c70c08a0328de5\n"
           "isRemeberMe=true\n");
  auto store = LoadedStore();
  EXPECT_EQ(store->Account().passWord, kDigest);
  store->SaveAccount(store->Account());  // nothing changed but the clear password
  EXPECT_EQ(ReadRaw().find("e14fcd72fc01736928c70c08a0328de5"), std::string::npos);
  EXPECT_EQ(RawValue("userName"), "player");
  EXPECT_EQ(LoadedStore()->Account().passWord, kDigest);

  const std::string protected_once = ReadRaw();
  store->SaveAccount(store->Account());
  EXPECT_EQ(ReadRaw(), protected_once);  // not rewritten again
}

TEST_F(SettingStoreTest, ProtectionFailureNeverWritesThePasswordInTheClear) {
  NewStore()->CreateDefaultFile();
  auto store = LoadedStore();
  // A directory where the per-user key file belongs keeps the key from being read or made.
  const fs::path key_file = win::ParvoloRoot() / "keys" /
                            ("user-" + std::to_string(::getuid()) + ".key");
  fs::remove_all(key_file);
  fs::create_directories(key_file);  // the key cannot be read or made
  AccountSetting account = store->Account();
  account.passWord = kDigest;
  store->SaveAccount(account);
  // Removed again so that later tests can create the key.
  fs::remove_all(key_file);
  // Without a key the saved passWord is empty, while the store keeps the plain value in memory.
  EXPECT_EQ(RawValue("passWord"), "");
  EXPECT_EQ(store->Account().passWord, kDigest);
}

// Once the key that protected the value is deleted, loading returns the stored text unchanged as
// the password.
TEST_F(SettingStoreTest, ValueProtectedWithAnotherKeyIsTakenAsRead) {
  NewStore()->CreateDefaultFile();
  auto store = LoadedStore();
  AccountSetting account = store->Account();
  account.passWord = kDigest;
  store->SaveAccount(account);
  const std::string stored = RawValue("passWord");
  fs::remove(win::ParvoloRoot() / "keys" / ("user-" + std::to_string(::getuid()) + ".key"));
  EXPECT_EQ(LoadedStore()->Account().passWord, std::wstring(stored.begin(), stored.end()));
}

// Three readers check relations that the writer keeps within each record: speedLimit equals
// uploadLimit, downloadPath names the same number, and userName and passWord have equal lengths. A
// mismatch means a reader saw a half-saved record.
TEST_F(SettingStoreTest, ConcurrentReadersSeeWholeRecordsWhileTheWindowSaves) {
  NewStore()->CreateDefaultFile();
  auto store = LoadedStore();
  std::atomic<bool> done{false};
  std::atomic<int> mismatches{0};
  std::vector<std::thread> readers;
  for (int r = 0; r < 3; ++r) {
    readers.emplace_back([&] {
      while (!done) {
        const DownloadSetting d = store->Download();
        const AccountSetting a = store->Account();
        const bool path_matches =
            d.speedLimit == 0 ||
            d.downloadPath == L"C:\\games" + std::to_wstring(d.speedLimit) + L"\\";
        if (d.speedLimit != d.uploadLimit || !path_matches ||
            a.userName.size() != a.passWord.size())
          ++mismatches;
      }
    });
  }
  // Fifteen rounds of saves; each changes every value while keeping the three relations.
  for (int i = 1; i <= 15; ++i) {
    DownloadSetting download = store->Download();
    download.speedLimit = download.uploadLimit = i;
    download.downloadPath = L"C:\\games" + std::to_wstring(i) + L"\\";
    store->SaveDownload(download);
    AccountSetting account = store->Account();
    account.userName = std::wstring(static_cast<size_t>(i), L'u');
    account.passWord = std::wstring(static_cast<size_t>(i), L'p');
    store->SaveAccount(account);
  }
  done = true;
  for (auto& reader : readers) reader.join();
  EXPECT_EQ(mismatches, 0);
  EXPECT_EQ(LoadedStore()->Download().speedLimit, 15);
}

TEST(SettingStoreInstance, OneStoreOverTheUserDataFile) {
  // Instance returns the same store each time, over setting.ini in the userdata folder under local
  // application data. That folder exists by the time Instance returns, and the first
  // CreateDefaultFile writes the file.
  SettingStore& store = SettingStore::Instance();
  EXPECT_EQ(&store, &SettingStore::Instance());
  const std::wstring folder =
      win::SHGetFolderPath(win::CSIDL_LOCAL_APPDATA) + L"\\Parvolo\\userdata";
  EXPECT_EQ(store.file_path(), folder + L"\\setting.ini");
  EXPECT_TRUE(fs::is_directory(*win::ToHostPath(folder)));
  EXPECT_TRUE(store.CreateDefaultFile());
  EXPECT_TRUE(fs::is_regular_file(*win::ToHostPath(store.file_path())));
}

// The limit is multiplied by 1024, so 500 gives 512000. A limit that is off, zero or negative
// gives 0, and INT_MAX gives INT_MAX times 1024 as a 64-bit value.
TEST(SettingValues, BoolTextAndSpeedLimit) {
  EXPECT_EQ(foundation::BoolToText(true), L"true");
  EXPECT_EQ(foundation::BoolToText(false), L"false");
  struct Case {
    bool on;
    int limit;
    std::int64_t bytes;
  };
  for (const Case& c : {Case{false, 500, 0}, Case{true, 500, 512000}, Case{true, 0, 0},
                        Case{true, -5, 0}, Case{true, INT_MAX, std::int64_t{INT_MAX} * 1024}}) {
    DownloadSetting download;
    download.isSpeedLimit = c.on;
    download.speedLimit = c.limit;
    EXPECT_EQ(foundation::DownloadSpeedLimitBytes(download), c.bytes) << c.on << " " << c.limit;
  }
}

// Picks the fixed drive other than the system root with the most space, the earlier one on a tie;
// C: with 900 still loses to D: with 10. With no other fixed drive that has space it falls back to
// the system root, and removable drives are skipped.
TEST(DownloadDrive, ChoiceOfTheDefaultDownloadRoot) {
  using foundation::LogicalDrive;
  struct Case {
    const char* name;
    std::vector<LogicalDrive> drives;
    std::wstring expected;
  };
  const std::vector<Case> cases = {
      {"only C", {{L"C:\\", true, 100}}, L"C:\\"},
      {"D has space", {{L"C:\\", true, 900}, {L"D:\\", true, 10}}, L"D:\\"},
      {"D and E equal", {{L"C:\\", true, 1}, {L"D:\\", true, 50}, {L"E:\\", true, 50}}, L"D:\\"},
      {"E has more", {{L"C:\\", true, 1}, {L"D:\\", true, 50}, {L"E:\\", true, 51}}, L"E:\\"},
      {"no other has space", {{L"C:\\", true, 5}, {L"D:\\", true, 0}, {L"E:\\", true, {}}},
       L"C:\\"},
      {"removable ignored", {{L"C:\\", true, 5}, {L"F:\\", false, 999}}, L"C:\\"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(foundation::ChooseDownloadDriveRoot({L"C:\\", c.drives}), c.expected) << c.name;
  }
}

TEST(DownloadDrive, DefaultPathUsesTheChosenDrive) {
  const SettingStore store(L"C:\\none\\setting.ini", [] {
    return foundation::DriveSnapshot{L"C:\\", {{L"C:\\", true, 1}, {L"D:\\", true, 9}}};
  });
  EXPECT_EQ(store.Download().downloadPath, L"D:\\VTGameFile\\");
}

}  // namespace
