// The installer download against the simulator's package service: continuing a partial
// download from its resume file, the free-space check, and the limits read from the settings.
#include "updater/update_download.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "foundation/text_conversions.h"
#include "platform/httpdl/resume_record.h"
#include "platform/win/paths.h"
#include "tests/support/scoped_root.h"
#include "tests/support/script_files.h"
#include "tests/support/simulator_endpoints.h"
#include "tests/support/wait_until.h"
#include "tools/platform-sim/simulator.h"
#include "updater/free_space_check.h"
#include "updater/update_cache.h"

namespace updater {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The fixed seed 7 makes every run serve the same bytes, and random content makes a repeated or
// misplaced chunk show up as a content mismatch; static_cast keeps the low 8 bits of each 32-bit
// draw.
std::string RandomBytes(std::size_t size) {
  std::mt19937 random(7);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

// Header names are compared case-insensitively, and an absent header gives an empty string, so a
// missing Range makes the comparison fail instead of throwing.
std::string Header(const platform_sim::RecordedRequest& request, const std::string& name) {
  for (const auto& [key, value] : request.headers)
    if (strcasecmp(key.c_str(), name.c_str()) == 0) return value;
  return {};
}

// Error, finished and stopped count as ended; any other state is still running, and the tests poll
// this through WaitUntil.
bool Ended(const httpdl::Downloader& downloader) {
  const int state = downloader.GetState();
  return state == httpdl::kStateError || state == httpdl::kStateFinished || state == httpdl::kStateStopped;
}

class UpdateDownloadTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sim_.Start());
    packages_ = root_.path() / "packages";
    fs::create_directories(packages_);
    content_ = RandomBytes(256 * 1024);
    test_support::WriteFile(packages_ / "ParvoloSetup.exe", content_);
    sim_.ServePackages(packages_);
    url_ = sim_.PackageUrl() + "ParvoloSetup.exe";
    // The cache folder is kept as an ANSI guest path, the form StartUpdateDownload takes.
    cache_folder_ = foundation::WideToAnsi(GetUpdateCacheFolder());
  }
  void TearDown() override { sim_.Stop(); }

  // Appends name to the guest cache path and maps it to the host. The optional is dereferenced
  // unchecked, so the mapping must succeed. Because names are appended directly, the cache path
  // ends with a separator, and "" gives the folder itself.
  fs::path CacheHost(const std::string& name) const {
    return *win::ToHostPath(foundation::AnsiToWide(cache_folder_ + name));
  }

  test_support::ScopedRoot root_;
  platform_sim::Simulator sim_;
  fs::path packages_;
  std::string content_;
  std::string url_;
  std::string cache_folder_;
};

TEST_F(UpdateDownloadTest, APartialDownloadContinuesFromItsResumeFile) {
  // The first run breaks off after 64 KiB: the partial file and the resume file stay.
  platform_sim::ScriptedReply cut;
  cut.delivery = platform_sim::Delivery::PartialThenStall;
  cut.body = content_;
  cut.partial_bytes = 64 * 1024;
  cut.stall = 5000ms;
  sim_.Script(platform_sim::Route{platform_sim::kPackageService, "/ParvoloSetup.exe"}, cut);
  httpdl::Limits impatient;
  impatient.retries = 0;
  // With retries at 0 and 2000 ms below the 5000 ms stall, the first run makes exactly one request
  // and ends in the error state while it stalls.
  impatient.stall_timeout = 2000ms;  // ends the first run during the stall, not before the bytes (slow builds)
  {
    auto first = StartUpdateDownload(url_, cache_folder_, impatient);
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(test_support::WaitUntil([&] { return Ended(*first); }));
    EXPECT_EQ(first->GetState(), httpdl::kStateError);
    // kReleaseKeep leaves the partial file and the resume record for the second run to continue.
    first->Release(httpdl::kReleaseKeep);
  }
  // The resume record is named after UrlHash of the URL.
  const fs::path resume_file = CacheHost(std::to_string(UrlHash(url_)) + ".resume");
  ASSERT_TRUE(fs::exists(resume_file));
  ASSERT_EQ(fs::file_size(CacheHost("ParvoloSetup.exe.part")), 64u * 1024u);
  // The next run clears what earlier runs left, but not this download's partial file.
  test_support::WriteFile(CacheHost("OldSetup.exe"), "an earlier installer");
  test_support::WriteFile(CacheHost("17.resume"), "another download's record");
  fs::create_directories(CacheHost("left") / "over");
  // Given the cache folder and this URL, the clear removes stray files, other URLs' records and
  // subfolders, but keeps this URL's record and partial file.
  ClearUpdateCacheFor(CacheHost(""), url_);
  EXPECT_FALSE(fs::exists(CacheHost("OldSetup.exe")));
  EXPECT_FALSE(fs::exists(CacheHost("17.resume")));
  EXPECT_FALSE(fs::exists(CacheHost("left")));
  ASSERT_TRUE(fs::exists(resume_file));
  ASSERT_EQ(fs::file_size(CacheHost("ParvoloSetup.exe.part")), 64u * 1024u);

  // Forgets the first run's request, so the count below covers only the second run.
  sim_.ClearRequests();
  auto second = StartUpdateDownload(url_, cache_folder_, {});
  ASSERT_NE(second, nullptr);
  ASSERT_TRUE(test_support::WaitUntil([&] { return Ended(*second); }));
  EXPECT_EQ(second->GetState(), httpdl::kStateFinished) << second->ErrorText();
  const auto requests = sim_.RequestsTo(platform_sim::Route{platform_sim::kPackageService, "/ParvoloSetup.exe"});
  ASSERT_EQ(requests.size(), 1u);
  // 64 × 1024 = 65536, the first byte not yet on disk. A single request means the remaining 192
  // KiB came in one answer.
  EXPECT_EQ(Header(requests[0], "Range"), "bytes=65536-");
  EXPECT_EQ(test_support::ReadFile(CacheHost("ParvoloSetup.exe")), content_);
}

// An installer cut after 20,000 bytes on every request: the retry asks for the rest and gets
// nothing, so the download ends in the error state, also for an installer shorter than twice
// the cut (where a retry answered with the file's head again once made it look finished).
TEST_F(UpdateDownloadTest, AnInstallerCutShortNeverFinishes) {
  // The first size, 35000, is below twice the 20000-byte cut (40000); the second is the full
  // 262144 bytes.
  for (const std::size_t size : {std::size_t{35000}, content_.size()}) {
    SCOPED_TRACE(size);
    // Emptying the cache between sizes keeps the previous size's record or partial file from being
    // continued.
    fs::remove_all(CacheHost(""));
    sim_.ClearRequests();
    platform_sim::ScriptedReply cut;
    cut.delivery = platform_sim::Delivery::PartialThenStall;
    cut.body = content_.substr(0, size);
    cut.partial_bytes = 20000;
    cut.stall = 0ms;
    // Always applies the cut to the retry as well, and ClearScripts removes the previous size's
    // script.
    cut.use = platform_sim::ScriptUse::Always;
    sim_.ClearScripts();
    sim_.Script(platform_sim::Route{platform_sim::kPackageService, "/ParvoloSetup.exe"}, cut);
    httpdl::Limits limits;
    // One retry after a 50 ms pause gives exactly two requests.
    limits.retries = 1;
    limits.retry_pause = 50ms;
    auto downloader = StartUpdateDownload(url_, cache_folder_, limits);
    ASSERT_NE(downloader, nullptr);
    ASSERT_TRUE(test_support::WaitUntil([&] { return Ended(*downloader); }));
    EXPECT_EQ(downloader->GetState(), httpdl::kStateError);
    EXPECT_FALSE(fs::exists(CacheHost("ParvoloSetup.exe")));
    // The partial file is exactly the first 20000 bytes, so the retry appended nothing.
    EXPECT_TRUE(test_support::ReadFile(CacheHost("ParvoloSetup.exe.part")) == content_.substr(0, 20000));
    const auto requests = sim_.RequestsTo(platform_sim::Route{platform_sim::kPackageService, "/ParvoloSetup.exe"});
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(Header(requests[1], "Range"), "bytes=20000-");
    downloader->Release(httpdl::kReleaseDeleteAll);
  }
}

TEST_F(UpdateDownloadTest, AResumeFileOfAnotherUrlIsNotContinued) {
  // A record file under this URL's name whose content is not a record: the download starts over,
  // finishes with the whole content, and keeps its URL.
  test_support::WriteFile(CacheHost(std::to_string(UrlHash(url_)) + ".resume"),
                          "not a resume record of this download\n");
  auto downloader = StartUpdateDownload(url_, cache_folder_, {});
  ASSERT_NE(downloader, nullptr);
  ASSERT_TRUE(test_support::WaitUntil([&] { return Ended(*downloader); }));
  EXPECT_EQ(downloader->GetState(), httpdl::kStateFinished);
  EXPECT_EQ(downloader->Url(), url_);
  EXPECT_EQ(test_support::ReadFile(CacheHost("ParvoloSetup.exe")), content_);
}

TEST_F(UpdateDownloadTest, ARedirectIsNotFollowedAndItsBodyIsNotKept) {
  // Each redirect carries the whole installer as its body. A missing settings file still yields
  // max_redirects 0.
  for (const int status : {301, 302, 307}) {
    SCOPED_TRACE(status);
    fs::remove_all(CacheHost(""));
    platform_sim::ScriptedReply redirect;
    redirect.status = status;
    redirect.body = content_;
    sim_.Script(platform_sim::Route{platform_sim::kPackageService, "/ParvoloSetup.exe"}, redirect);
    auto downloader = StartUpdateDownload(url_, cache_folder_, UpdateDownloadLimits(root_.path() / "missing.json"));
    ASSERT_NE(downloader, nullptr);
    ASSERT_TRUE(test_support::WaitUntil([&] { return Ended(*downloader); }));
    EXPECT_EQ(downloader->GetState(), httpdl::kStateError);
    EXPECT_NE(downloader->ErrorText().find("redirects"), std::string::npos) << downloader->ErrorText();
    EXPECT_FALSE(fs::exists(CacheHost("ParvoloSetup.exe")));
    std::error_code ec;
    // With an error code, file_size returns -1 on failure, so this passes only if the partial file
    // exists and is empty.
    EXPECT_EQ(fs::file_size(CacheHost("ParvoloSetup.exe.part"), ec), 0u);
    downloader->Release(httpdl::kReleaseDeleteAll);
  }
}

TEST(UpdateDownloadTlsTest, HttpsIsVerifiedAgainstTheAuthoritiesOfTheSettings) {
  test_support::ScopedRoot root;
  platform_sim::Simulator sim;
  platform_sim::SimulatorOptions options;
  options.tls = true;
  options.settings_file = root.path() / "services.json";
  // With tls set, the simulator writes the settings file from which UpdateDownloadLimits reads
  // trusted_ca_file.
  ASSERT_TRUE(sim.Start(options));
  // The package service is plain http: a service that serves https hands out the file.
  platform_sim::ScriptedReply installer;
  installer.body = "the installer";
  installer.use = platform_sim::ScriptUse::Always;
  sim.Script(platform_sim::Route{"shop", "/ParvoloSetup.exe"}, installer);
  const std::string url = sim.BaseUrl("shop") + "/ParvoloSetup.exe";
  ASSERT_EQ(url.rfind("https://", 0), 0u) << url;
  const std::string cache = foundation::WideToAnsi(GetUpdateCacheFolder());
  const fs::path file = *win::ToHostPath(foundation::AnsiToWide(cache + "ParvoloSetup.exe"));
  httpdl::Limits untrusted;
  untrusted.retries = 0;
  httpdl::Limits trusted = UpdateDownloadLimits(options.settings_file);
  trusted.retries = 0;
  ASSERT_FALSE(trusted.trusted_ca_file.empty());
  // The untrusted run goes first; kReleaseDeleteAll clears its leftovers so that the trusted run
  // starts clean, and kReleaseKeep keeps the trusted file for the read below.
  for (const bool with_authorities : {false, true}) {
    SCOPED_TRACE(with_authorities);
    auto downloader = StartUpdateDownload(url, cache, with_authorities ? trusted : untrusted);
    ASSERT_NE(downloader, nullptr);
    ASSERT_TRUE(test_support::WaitUntil([&] { return Ended(*downloader); }));
    EXPECT_EQ(downloader->GetState(), with_authorities ? httpdl::kStateFinished : httpdl::kStateError)
        << downloader->ErrorText();
    EXPECT_EQ(fs::exists(file), with_authorities);
    downloader->Release(with_authorities ? httpdl::kReleaseKeep : httpdl::kReleaseDeleteAll);
  }
  EXPECT_EQ(test_support::ReadFile(file), "the installer");
  sim.Stop();
}

// Each target makes an otherwise valid record for this URL name a file outside the cache folder:
// under the scoped root, one level above the cache through "..", or another file inside the cache.
TEST_F(UpdateDownloadTest, AResumeFileNamingAFileOutsideTheCacheIsNotContinued) {
  const fs::path outside = root_.path() / "outside";
  for (const fs::path& target : {outside / "ParvoloSetup.exe", CacheHost("") / ".." / "ParvoloSetup.exe",
                                 CacheHost("Other.exe")}) {
    SCOPED_TRACE(target.string());
    fs::remove_all(CacheHost(""));
    fs::create_directories(CacheHost(""));
    fs::create_directories(outside);
    // Puts a 1000-byte head beside the outside target, ready to be continued.
    test_support::WriteFile(outside / "ParvoloSetup.exe.part", content_.substr(0, 1000));
    httpdl::ResumeRecord record;
    record.url = url_;
    record.file = target;
    record.temporary_extension = "part";
    // The total size matches the served content, so only the record's target differs from a usable
    // record.
    record.total_size = static_cast<std::int64_t>(content_.size());
    ASSERT_TRUE(httpdl::WriteResumeRecord(CacheHost(std::to_string(UrlHash(url_)) + ".resume"), record));
    auto downloader = StartUpdateDownload(url_, cache_folder_, {});
    ASSERT_NE(downloader, nullptr);
    ASSERT_TRUE(test_support::WaitUntil([&] { return Ended(*downloader); }));
    EXPECT_EQ(downloader->GetState(), httpdl::kStateFinished) << downloader->ErrorText();
    EXPECT_EQ(downloader->FilePath(), CacheHost("ParvoloSetup.exe"));
    EXPECT_EQ(test_support::ReadFile(CacheHost("ParvoloSetup.exe")), content_);
    EXPECT_FALSE(fs::exists(outside / "ParvoloSetup.exe"));
    EXPECT_FALSE(fs::exists(CacheHost("Other.exe")));
    // The cache path ends with a separator, so the first parent_path drops the empty file name and
    // the second reaches the folder above the cache, where the ".." target resolves.
    EXPECT_FALSE(fs::exists(fs::path(CacheHost("")).parent_path().parent_path() / "ParvoloSetup.exe"));
    downloader->Release(httpdl::kReleaseDeleteAll);
  }
}

// An empty URL, ftp and file schemes all yield no downloader.
TEST_F(UpdateDownloadTest, NoDownloadForAUrlThatIsNotHttp) {
  for (const char* url : {"", "ftp://127.0.0.1/ParvoloSetup.exe", "file:///etc/passwd"})
    EXPECT_EQ(StartUpdateDownload(url, cache_folder_, {}), nullptr) << url;
}

// Unknown free space is taken as room. 1000 bytes is too little. Free space equal to the whole
// 262144 bytes is at least what remains after the first 1024 bytes, so it passes.
TEST_F(UpdateDownloadTest, TheFreeSpaceCheckComparesTheBytesStillToCome) {
  const struct {
    std::optional<std::uint64_t> free_bytes;
    bool room;
  } cases[] = {{std::nullopt, true}, {1000, false}, {content_.size(), true}};
  for (const auto& c : cases) {
    win::Drive drive;
    drive.folder = root_.path() / "drive_c";
    drive.free_bytes = c.free_bytes;
    // Backs drive C with the drive_c folder and reports the case's free bytes.
    ASSERT_TRUE(win::SetDrive(L'C', drive));
    fs::remove_all(CacheHost(""));
    fs::create_directories(CacheHost(""));
    // The first kilobyte, then a pause: the size is known long before the data is there.
    platform_sim::ScriptedReply slow;
    slow.delivery = platform_sim::Delivery::PartialThenStall;
    slow.body = content_;
    slow.partial_bytes = 1024;
    // The 3000 ms stall keeps the download running while the check reads its size.
    slow.stall = 3000ms;
    sim_.Script(platform_sim::Route{platform_sim::kPackageService, "/ParvoloSetup.exe"}, slow);
    auto downloader = StartUpdateDownload(url_, cache_folder_, {});
    ASSERT_NE(downloader, nullptr);
    const std::string reason = CheckFreeSpaceFor(*downloader, foundation::AnsiToWide(cache_folder_));
    EXPECT_EQ(reason.empty(), c.room) << reason;
    if (!c.room) {
      EXPECT_NE(reason.find("not enough free space"), std::string::npos) << reason;
    }
    downloader->Release(httpdl::kReleaseDeleteAll);
  }
}

// Only a non-negative number is taken. A string, a negative value, a top-level array or non-JSON
// text fall back to the default stall timeout. max_redirects is 0 in every case, including a
// missing file.
TEST(UpdateDownloadLimitsTest, TheStallLimitComesFromTheSettingsFile) {
  test_support::ScopedRoot root;
  const fs::path file = root.path() / "services.json";
  const struct {
    const char* text;
    long long stall_ms;
  } cases[] = {
      {R"({"UpdateStallTimeoutMs": 250})", 250},
      {R"({"UpdateStallTimeoutMs": "250"})", httpdl::Limits{}.stall_timeout.count()},
      {R"({"UpdateStallTimeoutMs": -5})", httpdl::Limits{}.stall_timeout.count()},
      {R"([1, 2])", httpdl::Limits{}.stall_timeout.count()},
      {"not json", httpdl::Limits{}.stall_timeout.count()},
  };
  for (const auto& c : cases) {
    test_support::WriteFile(file, c.text);
    const httpdl::Limits limits = UpdateDownloadLimits(file);
    EXPECT_EQ(limits.stall_timeout.count(), c.stall_ms) << c.text;
    EXPECT_EQ(limits.max_redirects, 0);
  }
  EXPECT_EQ(UpdateDownloadLimits(root.path() / "missing.json").max_redirects, 0);
}

}  // namespace
}  // namespace updater
