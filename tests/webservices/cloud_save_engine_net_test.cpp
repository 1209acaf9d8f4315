/*
 * Runs CloudSaveEngine end to end against the platform simulator's cloud-save service: backing a
 * save folder up, restoring it from the cloud or from the local zip, and the state each operation
 * ends in. The fixture starts libcurl and the simulator and gives each test its own cache and save
 * folder, named after the test. Engines report their end through on_finished into a shared
 * FinishSignal, and WaitFinished blocks on it and checks that the engine agrees. Server backups
 * are planted through the CloudSaveFamily, and scripted replies make the server drop, stall or
 * answer oddly, while files are read and written on the host through HostOf paths.
 */
#include "webservices/cloud_save_engine.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

#include "foundation/text_conversions.h"
#include "tests/support/save_folder_files.h"
#include "tools/platform-sim/families/cloud_save_family.h"
#include "tools/platform-sim/simulator.h"
#include "webservices/cloud_save_files.h"
#include "webservices/curl_global.h"
#include "webservices/service_endpoints.h"
#include "webservices/service_settings.h"

namespace webservices {
namespace {

using namespace std::chrono_literals;
using platform_sim::CloudSaveFamily;
using platform_sim::Delivery;
using platform_sim::Route;
using platform_sim::ScriptedReply;
using test_support::FolderTree;
using test_support::HostOf;
using test_support::ReadHostFile;
using test_support::WriteHostFile;
using test_support::WriteZip;
using Tree = std::map<std::string, std::string>;

// The game id: the engine's zips are named after it (backup\42.zip), and it goes as "g" into the
// list request.
constexpr int kGame = 42;
// The user id, sent as "u" in the list request and used to file backups in the simulator.
constexpr const char* kUser = "u1001";

// The final state a worker reported; shared with workers that may outlive the test's engine.
class FinishSignal {
 public:
  // Called from whichever thread runs the engine's callback. Notifying under the lock wakes a Wait
  // that is already blocked.
  void Set(int state) {
    std::lock_guard lock(mutex_);
    state_ = state;
    changed_.notify_all();
  }
  // Returns the state and clears it, so the next Wait cannot see the previous operation's result;
  // on timeout it returns nullopt. The predicate also covers a Set that came before the Wait and
  // any spurious wakeup.
  std::optional<int> Wait(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, timeout, [&] { return state_.has_value(); });
    std::optional<int> state = state_;
    state_.reset();
    return state;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  // A single slot: a second Set before a Wait overwrites the first.
  std::optional<int> state_;
};

class CloudSaveEngineTest : public testing::Test {
 protected:
  void SetUp() override {
    // Curl is initialised before the simulator starts and before any engine transfers.
    ASSERT_TRUE(InitializeCurl());
    platform_sim::SimulatorOptions options;
    // The simulator serves the endpoints from the default settings file; the tests then script and
    // inspect kDocumentListUrl and kDocumentUploadUrl on it.
    options.settings_file = DefaultServiceEndpointsPath();
    ASSERT_TRUE(simulator_.Start(options));
    family_ = simulator_.Family<CloudSaveFamily>();
    ASSERT_NE(family_, nullptr);
    // Folders named after the test keep each test's cache and saves apart.
    const std::string test = testing::UnitTest::GetInstance()->current_test_info()->name();
    base_ = "C:\\cache\\" + test + "\\";
    // The save folder's last name is non-ASCII, converted to the ANSI code page, so packing and
    // unpacking are exercised with such paths.
    save_ = "C:\\games\\" + test + "\\" + foundation::WideToAnsi(L"存档");
  }
  // Room for a loaded machine: a transfer that moves is never taken for a stall.
  std::unique_ptr<CloudSaveEngine> MakeEngine(std::chrono::milliseconds stall_limit = 10s) {
    CloudSaveOptions options = LoadCloudSaveOptions();
    // No pause before the upload, so backups here skip the one-second wait of the ordinary
    // options.
    options.pause_before_upload = 0ms;
    options.limits.stall_timeout = stall_limit;
    // Captures a copy of signal_, so the FinishSignal stays alive for a callback that fires after
    // the engine has been reset.
    options.on_finished = [signal = signal_](int state) { signal->Set(state); };
    return std::make_unique<CloudSaveEngine>(kGame, kUser, base_, std::move(options));
  }
  // Waits up to a minute. If no state arrives it records a failure and returns -1, so the caller's
  // own comparison fails too.
  int WaitFinished(const CloudSaveEngine& engine) {
    const std::optional<int> state = signal_->Wait(60s);
    EXPECT_TRUE(state.has_value());
    EXPECT_FALSE(engine.busy());
    EXPECT_EQ(engine.state(), state.value_or(-1));
    return state.value_or(-1);
  }
  std::filesystem::path SaveHost() const { return HostOf(save_); }
  // The engine's local backup zip, named after kGame.
  std::filesystem::path LocalZipHost() const { return HostOf(base_ + "backup\\42.zip"); }
  void WriteSaves(const Tree& files) {
    for (const auto& [name, bytes] : files) WriteHostFile(SaveHost() / name, bytes);
  }
  // A backup on the server holding the save folder with these files.
  std::string AddServerBackup(const Tree& files, bool right_md5 = true) {
    // Built in a "made" folder under the cache, apart from the backup folder the engine writes.
    const std::filesystem::path zip = HostOf(base_ + "made\\upload.zip");
    std::vector<std::pair<std::string, std::string>> entries;
    for (const auto& [name, bytes] : files)
      entries.emplace_back(foundation::Utf8ToAnsi("存档/" + name), bytes);
    EXPECT_TRUE(WriteZip(zip, entries));
    const std::string bytes = ReadHostFile(zip);
    std::string md5 = platform_sim::Md5Hex(bytes);
    // Upper-casing the hex gives the same digest in another letter case, which the engine must
    // still reject.
    if (!right_md5)
      for (char& c : md5) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Returns the URL the simulator gives the backup; tests use it to script the download route.
    return family_->AddBackup(kUser, std::to_string(kGame), "42.zip", bytes, md5);
  }
  void ScriptList(const std::string& body) {
    ScriptedReply reply;
    reply.body = body;
    simulator_.Script(kDocumentListUrl, reply);
  }

  platform_sim::Simulator simulator_;
  CloudSaveFamily* family_ = nullptr;
  // Held by shared_ptr because each engine's callback keeps its own copy.
  std::shared_ptr<FinishSignal> signal_ = std::make_shared<FinishSignal>();
  std::string base_;
  std::string save_;
};

const Tree kChineseSaves = {
    {"存档一.sav", "first slot"},
    {"角色/数据.dat", std::string("\x00\x01\xFF binary", 10)},
    {"空文件.txt", ""},
};

TEST_F(CloudSaveEngineTest, BackupAndRestoreRoundTripWithChineseNames) {
  WriteSaves(kChineseSaves);
  auto engine = MakeEngine();
  ASSERT_TRUE(engine->StartBackup(save_));
  EXPECT_EQ(WaitFinished(*engine), kCloudSaveUploadDone);
  // Progress is back at zero once the operation has ended.
  EXPECT_EQ(engine->progress(), 0.0f);

  const auto stored = family_->Backups(kUser, std::to_string(kGame));
  ASSERT_EQ(stored.size(), 1u);
  // The server holds exactly the bytes of the local zip.
  EXPECT_EQ(stored[0].bytes, ReadHostFile(LocalZipHost()));
  EXPECT_EQ(stored[0].file_name, "42.zip");
  const auto info = engine->GetBackupList();
  ASSERT_EQ(info->remote.size(), 1u);
  EXPECT_EQ(info->remote[0].md5, platform_sim::Md5Hex(stored[0].bytes));
  EXPECT_EQ(info->remote[0].url, stored[0].url);
  EXPECT_EQ(info->localZipPath, base_ + "backup\\42.zip");
  EXPECT_FALSE(info->localBackupTime.empty());

  // The player changes the saves; the cloud copy brings the old ones back.
  std::filesystem::remove(SaveHost() / "存档一.sav");
  WriteHostFile(SaveHost() / "角色/数据.dat", "changed");
  WriteHostFile(SaveHost() / "新的.sav", "new since");
  // Kept so the test can show that the restore rewrites the local zip with the saves it replaces.
  const std::string zip_of_the_backup = ReadHostFile(LocalZipHost());
  ASSERT_TRUE(engine->StartRestore(0, save_));
  EXPECT_EQ(WaitFinished(*engine), kCloudSaveCloudRestoreDone);
  // Expected: every backed-up file with its old bytes and the nested folder's own entry, plus the
  // file created after the backup, which the restore keeps.
  Tree expected = {{"角色/", ""}, {"新的.sav", "new since"}};
  expected.insert(kChineseSaves.begin(), kChineseSaves.end());
  EXPECT_EQ(FolderTree(SaveHost()), expected);
  // The saves as they were before the restore went into the local backup.
  EXPECT_NE(ReadHostFile(LocalZipHost()), zip_of_the_backup);
  // The downloaded zip stays in the cache folder under the server's file name, byte for byte the
  // stored backup.
  EXPECT_EQ(ReadHostFile(HostOf(base_ + "42.zip")), stored[0].bytes);

  // The local backup puts the changed saves back.
  std::filesystem::remove_all(SaveHost());
  ASSERT_TRUE(engine->StartLocalRestore(save_));
  EXPECT_EQ(WaitFinished(*engine), kCloudSaveLocalRestoreDone);
  // The local backup gives back the saves as they were just before the cloud restore: the changed
  // data file, the new file and the empty file, but not the first save, which had been removed.
  EXPECT_EQ(FolderTree(SaveHost()),
            (Tree{{"角色/", ""}, {"角色/数据.dat", "changed"}, {"新的.sav", "new since"},
                  {"空文件.txt", ""}}));
}

TEST_F(CloudSaveEngineTest, MissingSaveFolderHasNothingToBackUpAfterThePause) {
  CloudSaveOptions options = LoadCloudSaveOptions();
  options.on_finished = [signal = signal_](int state) { signal->Set(state); };
  CloudSaveEngine engine(kGame, kUser, base_, options);  // the ordinary one-second pause
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(engine.StartBackup(save_));
  EXPECT_EQ(WaitFinished(engine), kCloudSaveNothingToBackUp);
  // The pause is taken even when there is nothing to back up.
  EXPECT_GE(std::chrono::steady_clock::now() - start, 1s);
  EXPECT_TRUE(simulator_.RequestsTo(kDocumentUploadUrl).empty());
}

TEST_F(CloudSaveEngineTest, ABusyEngineRefusesEveryOtherOperation) {
  WriteSaves(kChineseSaves);
  CloudSaveOptions options = LoadCloudSaveOptions();
  options.on_finished = [signal = signal_](int state) { signal->Set(state); };
  // A 300 ms pause keeps the first backup busy long enough for the refused calls to be tried.
  options.pause_before_upload = 300ms;
  CloudSaveEngine engine(kGame, kUser, base_, options);
  ASSERT_TRUE(engine.StartBackup(save_));
  EXPECT_TRUE(engine.busy());
  EXPECT_FALSE(engine.StartBackup(save_));
  EXPECT_FALSE(engine.StartLocalRestore(save_));
  EXPECT_EQ(WaitFinished(engine), kCloudSaveUploadDone);
  EXPECT_EQ(family_->Backups(kUser, std::to_string(kGame)).size(), 1u);
  // Only one upload reached the server: the refused second backup sent nothing.
  EXPECT_EQ(simulator_.RequestsTo(kDocumentUploadUrl).size(), 1u);
}

TEST_F(CloudSaveEngineTest, TheUploadReplyDecidesTheOutcome) {
  WriteSaves(kChineseSaves);
  auto engine = MakeEngine();
  // Packing is called directly, which leaves the engine in the packing state; each case below then
  // drives Upload by hand.
  const std::string zip = engine->ZipSaveFolder(save_);
  ASSERT_EQ(zip, base_ + "backup\\42.zip");
  EXPECT_EQ(engine->state(), kCloudSavePacking);
  struct Case {
    std::string reply;
    bool drop;
    int state;
  };
  // The reply counts as success only when it holds the exact text "Code":"1" (quoted 1, no spaces
  // around the colon), wherever it sits, even inside HTML. A numeric code, another code, spaced
  // JSON or a dropped connection fail.
  const Case cases[] = {
      {R"({"Code":"1"})", false, kCloudSaveUploadDone},
      {R"({"Msg":"saved","Code":"1","Data":null})", false, kCloudSaveUploadDone},
      {R"(<html>"Code":"1"</html>)", false, kCloudSaveUploadDone},
      {R"({"Code":1})", false, kCloudSaveUploadFailed},
      {R"({"Code":"0"})", false, kCloudSaveUploadFailed},
      {R"({"Code" : "1"})", false, kCloudSaveUploadFailed},
      {"", true, kCloudSaveUploadFailed},
  };
  for (const Case& c : cases) {
    ScriptedReply reply;
    reply.body = c.reply;
    if (c.drop) reply.delivery = Delivery::DropConnection;
    simulator_.Script(kDocumentUploadUrl, reply);
    // Upload's return value agrees with the state it leaves.
    EXPECT_EQ(engine->Upload(zip), c.state == kCloudSaveUploadDone) << c.reply;
    EXPECT_EQ(engine->state(), c.state) << c.reply;
  }
}

TEST_F(CloudSaveEngineTest, ABackupOfThirtyMebibytesIsNotSent) {
  auto engine = MakeEngine();
  const std::string zip = engine->LocalBackupZipPath();
  // The limit itself is already refused; resize_file makes files of these sizes without writing
  // their bytes.
  for (const std::uint64_t size : {kCloudSaveSizeLimit, kCloudSaveSizeLimit + 10}) {
    WriteHostFile(HostOf(zip), "");
    std::filesystem::resize_file(HostOf(zip), size);
    EXPECT_FALSE(engine->Upload(zip));
    EXPECT_EQ(engine->state(), kCloudSaveUploadFailed);
  }
  // A missing file fails as well.
  EXPECT_FALSE(engine->Upload(base_ + "backup\\missing.zip"));
  // The size check refuses before any request, and no list query is made either.
  EXPECT_TRUE(simulator_.RequestsTo(kDocumentUploadUrl).empty());
  EXPECT_TRUE(simulator_.RequestsTo(kDocumentListUrl).empty());
}

TEST_F(CloudSaveEngineTest, TheListKeepsOnlyTheLastEntryOfTheReply) {
  auto engine = MakeEngine();
  ScriptList(R"({"Code":"1","Data":[
      {"UpFileAddress":"http://h/1.zip","AddTimes":"t1","FileMd5":"m1"},
      {"UpFileAddress":"http://h/2.zip","AddTimes":"t2","FileMd5":"m2"},
      {"UpFileAddress":"http://h/3.zip","AddTimes":"t3","FileMd5":"m3"}]})");
  EXPECT_TRUE(engine->QueryBackupList());
  auto info = engine->GetBackupList();
  ASSERT_EQ(info->remote.size(), 1u);
  EXPECT_EQ(info->remote[0].url, "http://h/3.zip");
  EXPECT_EQ(info->remote[0].time, "t3");
  EXPECT_EQ(info->remote[0].md5, "m3");
  // The list request posts the user and game ids as JSON in a form field named data.
  const std::string body = simulator_.RequestsTo(kDocumentListUrl).back().body;
  EXPECT_EQ(body, R"(data={"u":"u1001","g":"42"})");

  // An empty list, a refusal and no reply leave the list as it was.
  ScriptList(R"({"Code":"1","Data":[]})");
  // An empty list is a successful query, yet it keeps the previous entry.
  EXPECT_TRUE(engine->QueryBackupList());
  ScriptList(R"({"Code":"0","Data":[{"UpFileAddress":"x"}]})");
  // Code "0" is a failure even when data comes with it.
  EXPECT_FALSE(engine->QueryBackupList());
  ScriptedReply dropped;
  dropped.delivery = Delivery::DropConnection;
  // ScriptUse::Always applies the dropped reply to each later list request.
  dropped.use = platform_sim::ScriptUse::Always;
  simulator_.Script(kDocumentListUrl, dropped);
  EXPECT_FALSE(engine->QueryBackupList());
  info = engine->GetBackupList();
  ASSERT_EQ(info->remote.size(), 1u);
  EXPECT_EQ(info->remote[0].url, "http://h/3.zip");
}

TEST_F(CloudSaveEngineTest, AnMd5ThatDiffersInLetterCaseFailsAndTouchesNothing) {
  AddServerBackup({{"a.sav", "cloud"}}, /*right_md5=*/false);
  WriteSaves({{"a.sav", "local"}});
  auto engine = MakeEngine();
  ASSERT_TRUE(engine->QueryBackupList());
  ASSERT_TRUE(engine->StartRestore(0, save_));
  EXPECT_EQ(WaitFinished(*engine), kCloudSaveCloudRestoreFailed);
  EXPECT_EQ(engine->progress(), 0.0f);
  // The local saves are untouched, and no local backup zip is left behind.
  EXPECT_EQ(FolderTree(SaveHost()), (Tree{{"a.sav", "local"}}));
  EXPECT_FALSE(std::filesystem::exists(LocalZipHost()));
}

TEST_F(CloudSaveEngineTest, ACloudRestoreCreatesAMissingSaveFolder) {
  AddServerBackup({{"a.sav", "cloud"}, {"子/b.sav", "deep"}});
  auto engine = MakeEngine();
  EXPECT_FALSE(engine->StartRestore(0, save_));  // no list yet
  ASSERT_TRUE(engine->QueryBackupList());
  ASSERT_TRUE(engine->StartRestore(7, save_));  // entry 0 whatever the index
  EXPECT_EQ(WaitFinished(*engine), kCloudSaveCloudRestoreDone);
  // The missing save folder and its subfolder are created.
  EXPECT_EQ(FolderTree(SaveHost()), (Tree{{"a.sav", "cloud"}, {"子/", ""}, {"子/b.sav", "deep"}}));
}

TEST_F(CloudSaveEngineTest, ALocalRestoreWithoutALocalBackupFails) {
  auto engine = MakeEngine();
  // A fresh cache folder holds no local zip.
  EXPECT_FALSE(engine->FindLocalBackup());
  ASSERT_TRUE(engine->StartLocalRestore(save_));
  EXPECT_EQ(WaitFinished(*engine), kCloudSaveLocalRestoreFailed);
  // A failed local restore does not create the save folder.
  EXPECT_FALSE(std::filesystem::exists(SaveHost()));
}

TEST_F(CloudSaveEngineTest, ABackupZipCannotWriteBesideTheSaveFolder) {
  // The save folder's parent, where a sibling entry would land.
  const std::string parent = "C:\\games\\" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name());
  const std::filesystem::path zip = HostOf(base_ + "made\\hostile.zip");
  // One entry in the save folder, one in a sibling folder; the sibling entry makes the whole
  // restore fail.
  ASSERT_TRUE(WriteZip(zip, {{foundation::WideToAnsi(L"存档/a.sav"), "a"}, {"Other/evil.txt", "x"}}));
  const std::string bytes = ReadHostFile(zip);
  family_->AddBackup(kUser, std::to_string(kGame), "42.zip", bytes, platform_sim::Md5Hex(bytes));
  auto engine = MakeEngine();
  ASSERT_TRUE(engine->QueryBackupList());
  ASSERT_TRUE(engine->StartRestore(0, save_));
  EXPECT_EQ(WaitFinished(*engine), kCloudSaveCloudRestoreFailed);
  EXPECT_EQ(FolderTree(HostOf(parent)), (Tree{{"存档/", ""}}));  // created empty, nothing else

  // The same zip as the local backup.
  WriteHostFile(LocalZipHost(), bytes);
  // A fresh engine takes the planted zip as its local backup.
  auto local = MakeEngine();
  ASSERT_TRUE(local->StartLocalRestore(save_));
  EXPECT_EQ(WaitFinished(*local), kCloudSaveLocalRestoreFailed);
  EXPECT_EQ(FolderTree(HostOf(parent)), (Tree{{"存档/", ""}}));
}

TEST_F(CloudSaveEngineTest, TheServersFileNameCannotLeaveTheBaseFolder) {
  const std::string files = simulator_.BaseUrl("documents") + "/files/";
  // None of these is a plain file name (a dot name, empty, drive-relative, a wildcard), so the
  // engine refuses to save the download under it.
  for (const char* name : {"..", "", ".", "C:evil.zip", "a*b.zip"}) {
    ScriptList(R"({"Code":"1","Data":[{"UpFileAddress":")" + files + name +
               R"(","AddTimes":"t","FileMd5":"d41d8cd98f00b204e9800998ecf8427e"}]})");
    auto engine = MakeEngine();
    ASSERT_TRUE(engine->QueryBackupList());
    ASSERT_TRUE(engine->StartRestore(0, save_));
    EXPECT_EQ(WaitFinished(*engine), kCloudSaveCloudRestoreFailed) << name;
  }
  // No GET is sent for any of them: the name is refused before the download.
  for (const auto& request : simulator_.Requests()) EXPECT_NE(request.method, "GET") << request.target;
  // The drive-relative name made no file at the cache root.
  EXPECT_FALSE(std::filesystem::exists(HostOf("C:\\cache\\evil.zip")));
  EXPECT_FALSE(std::filesystem::exists(SaveHost()));
}

TEST_F(CloudSaveEngineTest, AFailedPackingKeepsThePreviousLocalBackup) {
  WriteSaves(kChineseSaves);
  auto engine = MakeEngine();
  ASSERT_TRUE(engine->StartBackup(save_));
  ASSERT_EQ(WaitFinished(*engine), kCloudSaveUploadDone);
  const std::string previous = ReadHostFile(LocalZipHost());
  const auto info_before = engine->GetBackupList();

  // A pipe in the save folder makes packing fail.
  ASSERT_EQ(::mkfifo((SaveHost() / "pipe").c_str(), 0600), 0);
  WriteHostFile(SaveHost() / "存档一.sav", "changed");
  ASSERT_TRUE(engine->StartBackup(save_));
  // A failed packing is reported as nothing to back up.
  EXPECT_EQ(WaitFinished(*engine), kCloudSaveNothingToBackUp);
  // The previous zip is kept as it was.
  EXPECT_EQ(ReadHostFile(LocalZipHost()), previous);
  EXPECT_EQ(engine->GetBackupList()->localZipPath, info_before->localZipPath);
  // Still only the first backup's upload.
  EXPECT_EQ(simulator_.RequestsTo(kDocumentUploadUrl).size(), 1u);

  // A cloud restore that cannot keep the current saves first does not overwrite them.
  ASSERT_TRUE(engine->StartRestore(0, save_));
  EXPECT_EQ(WaitFinished(*engine), kCloudSaveCloudRestoreFailed);
  EXPECT_EQ(ReadHostFile(SaveHost() / "存档一.sav"), "changed");
  EXPECT_EQ(ReadHostFile(LocalZipHost()), previous);
}

TEST_F(CloudSaveEngineTest, AStalledServerDoesNotKeepTheEngineBusy) {
  WriteSaves({{"a.sav", "a"}});
  ScriptedReply silent;
  silent.body = R"({"Code":"1"})";
  // The server answers only after 60 s, far beyond the 1 s stall limit given below.
  silent.delay = 60s;
  simulator_.Script(kDocumentUploadUrl, silent);
  auto engine = MakeEngine(1s);
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(engine->StartBackup(save_));
  // The upload is given up as stalled.
  EXPECT_EQ(WaitFinished(*engine), kCloudSaveUploadFailed);

  const std::string url = AddServerBackup({{"a.sav", "cloud"}});
  ASSERT_TRUE(engine->QueryBackupList());
  ScriptedReply stalled;
  // 10 bytes of a 4096-byte body, then 60 s of silence.
  stalled.body = std::string(4096, 'x');
  stalled.delivery = Delivery::PartialThenStall;
  stalled.partial_bytes = 10;
  stalled.stall = 60s;
  // The route is the backup URL with the simulator's base URL cut off.
  simulator_.Script(Route{"documents", url.substr(simulator_.BaseUrl("documents").size())}, stalled);
  ASSERT_TRUE(engine->StartRestore(0, save_));
  EXPECT_EQ(WaitFinished(*engine), kCloudSaveCloudRestoreFailed);
  // Both given up at the stall limit, well before the silent server's answer or the stall's end.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 40s);
  // Neither failure touched the saves.
  EXPECT_EQ(FolderTree(SaveHost()), (Tree{{"a.sav", "a"}}));
}

TEST_F(CloudSaveEngineTest, DestroyingTheEngineDuringATransferIsSafe) {
  const std::string url = AddServerBackup({{"a.sav", "cloud"}});
  ScriptedReply stalled;
  stalled.body = std::string(4096, 'x');
  stalled.delivery = Delivery::PartialThenStall;
  stalled.partial_bytes = 10;
  simulator_.Script(Route{"documents", url.substr(simulator_.BaseUrl("documents").size())}, stalled);
  auto engine = MakeEngine(60s);  // only the cancellation can end it soon
  engine->set_state(kCloudSaveIdle);
  ASSERT_TRUE(engine->QueryBackupList());
  ASSERT_TRUE(engine->StartRestore(0, save_));
  // Counts the requests so far, so the wait below sees the restore's download request arrive.
  const std::size_t before = simulator_.Requests().size();
  // The restore's download has started (a loaded two-core machine under ThreadSanitizer has
  // taken more than five seconds to send it).
  ASSERT_TRUE(simulator_.WaitForRequests(before + 1, 60s));
  const auto start = std::chrono::steady_clock::now();
  // Resetting the engine mid-download: the failure is still reported through the callback's copy
  // of the signal, well before the 60 s stall limit.
  engine.reset();
  EXPECT_EQ(signal_->Wait(60s), kCloudSaveCloudRestoreFailed);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);  // not the 60-s stall limit
  // The cancelled restore did not create the save folder.
  EXPECT_FALSE(std::filesystem::exists(SaveHost()));
}

}  // namespace
}  // namespace webservices
