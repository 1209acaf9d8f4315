// The simulator's package service over real HTTP: whole files, byte ranges, HEAD, and paths
// that try to leave the packages folder.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <filesystem>
#include <string>

#include "tests/support/download_fixtures.h"
#include "tests/support/scoped_root.h"
#include "tools/platform-sim/simulator.h"

namespace platform_sim {
namespace {
namespace fs = std::filesystem;
using test_support::WriteBytes;

// The size of the random package file; every range case below is worked against it, so the last
// byte sits at offset 99999.
constexpr std::size_t kSize = 100000;

// Each test gets a fresh simulator whose package service serves the folder built in SetUp, with
// secret.txt placed one level above that folder so any escape shows up as its text in a reply
// body.
class PackageServiceTest : public testing::Test {
 protected:
  void SetUp() override {
    root_ = test_support::TestOwnFolder();
    folder_ = root_ / "packages";
    WriteBytes(folder_ / "Game" / "game.bin", data_);
    WriteBytes(folder_ / "Game.torrent", "d4:infode");
    WriteBytes(folder_ / "images" / "icon.png", "\x89PNG");
    WriteBytes(folder_ / "empty.bin", "");
    // Written outside the packages folder on purpose: a reply containing "secret" means a path got
    // out of the folder.
    WriteBytes(root_ / "secret.txt", "secret");
    SimulatorOptions options;
    options.packages_folder = folder_;
    // Start must succeed before Port is asked for, since the client is bound to the package
    // service's actual port.
    ASSERT_TRUE(simulator_.Start(options));
    client_ = std::make_unique<httplib::Client>("127.0.0.1", simulator_.Port(kPackageService));
  }

  // Adds a Range header only when one is given, so an empty range asks for the whole file.
  httplib::Result Get(const std::string& path, const std::string& range = {}) {
    httplib::Headers headers;
    if (!range.empty()) headers.emplace("Range", range);
    return client_->Get(path.c_str(), headers);
  }

  fs::path root_, folder_;
  // Seeded with 7, so every run serves the same bytes; it is set at construction, before SetUp
  // writes it to game.bin.
  const std::string data_ = test_support::RandomBytes(kSize, 7);
  Simulator simulator_;
  std::unique_ptr<httplib::Client> client_;
};

TEST_F(PackageServiceTest, ItsSettingNamesAPlainHttpBaseEndingInASlash) {
  const std::string url = simulator_.Url(kPackageServiceSetting);
  // The setting carries the listener's real port and ends in a slash, which the VIP test relies on
  // when it appends vip/.
  EXPECT_EQ(url, "http://127.0.0.1:" + std::to_string(simulator_.Port(kPackageService)) + "/");
  EXPECT_EQ(url, simulator_.PackageUrl());
}

TEST_F(PackageServiceTest, AnswersOneByteRangeOrTheWholeFile) {
  // Worked against kSize 100000: "bytes=-25" starts at 100000 - 25 = 99975, an end past the file
  // such as 120000 is cut to 99999, and a suffix longer than the file gives every byte but still
  // as a 206 with a Content-Range.
  const std::string size = std::to_string(kSize);
  const struct {
    std::string range;
    int status;
    std::size_t first, length;
    std::string content_range;
  } cases[] = {
      {"", 200, 0, kSize, ""},
      {"bytes=0-9", 206, 0, 10, "bytes 0-9/" + size},
      {"bytes=99990-", 206, 99990, 10, "bytes 99990-99999/" + size},
      {"bytes=-25", 206, kSize - 25, 25, "bytes 99975-99999/" + size},
      {"bytes=-200000", 206, 0, kSize, "bytes 0-99999/" + size},
      {"bytes=99000-120000", 206, 99000, 1000, "bytes 99000-99999/" + size},
      {"bytes=16384-32767", 206, 16384, 16384, "bytes 16384-32767/" + size},
      {"bytes=0-1,5-6", 200, 0, kSize, ""},  // several ranges: the whole file
  };
  // Every reply, whole or partial, must advertise Accept-Ranges: bytes, while the whole-file cases
  // must carry no Content-Range.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.range);
    auto reply = Get("/Game/game.bin", c.range);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, c.status);
    // Compared inside EXPECT_TRUE so a mismatch prints only the body size, not up to 100000 bytes.
    EXPECT_TRUE(reply->body == data_.substr(c.first, c.length)) << reply->body.size();
    EXPECT_EQ(reply->get_header_value("Content-Range"), c.content_range);
    EXPECT_EQ(reply->get_header_value("Accept-Ranges"), "bytes");
  }
}

TEST_F(PackageServiceTest, ARangePastTheEndIs416WithTheSize) {
  // Each range is unsatisfiable: 100000 is one past the last offset 99999, and a zero-length
  // suffix asks for no bytes; the 416 still states the full size.
  for (const std::string range : {"bytes=100000-", "bytes=100010-100020", "bytes=-0"}) {
    SCOPED_TRACE(range);
    auto reply = Get("/Game/game.bin", range);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 416);
    EXPECT_EQ(reply->get_header_value("Content-Range"), "bytes */100000");
    EXPECT_EQ(reply->body, "");
  }
  // An empty file has no byte 0, so any range is a 416, while a plain GET is a 200 with an empty
  // body.
  auto empty = Get("/empty.bin", "bytes=0-0");
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->status, 416);
  auto whole_empty = Get("/empty.bin");
  ASSERT_TRUE(whole_empty);
  EXPECT_EQ(whole_empty->status, 200);
  EXPECT_EQ(whole_empty->body, "");
}

TEST_F(PackageServiceTest, HeadGivesTheLengthWithoutTheBody) {
  auto whole = client_->Head("/Game/game.bin");
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->status, 200);
  EXPECT_EQ(whole->get_header_value("Content-Length"), std::to_string(kSize));
  EXPECT_EQ(whole->body, "");
  // HEAD reports the Content-Length a GET would send for the same range, here 10 because
  // bytes=10-19 is inclusive at both ends.
  auto part = client_->Head("/Game/game.bin", {{"Range", "bytes=10-19"}});
  ASSERT_TRUE(part);
  EXPECT_EQ(part->status, 206);
  EXPECT_EQ(part->get_header_value("Content-Length"), "10");
  EXPECT_EQ(part->get_header_value("Content-Range"), "bytes 10-19/100000");
  auto missing = client_->Head("/Game/none.bin");
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->status, 404);
}

TEST_F(PackageServiceTest, TorrentsAndPicturesCarryTheirTypes) {
  auto torrent = Get("/Game.torrent");
  ASSERT_TRUE(torrent);
  EXPECT_EQ(torrent->body, "d4:infode");
  // The content type is chosen by file extension, for .torrent and .png alike.
  EXPECT_EQ(torrent->get_header_value("Content-Type"), "application/x-bittorrent");
  auto picture = Get("/images/icon.png");
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->get_header_value("Content-Type"), "image/png");
  // Each request is recorded under the package service.
  ASSERT_EQ(simulator_.Requests().size(), 2u);
  // client_ is the only requester here, so exactly two records exist, in arrival order with the
  // torrent first.
  EXPECT_EQ(simulator_.Requests()[0].service, kPackageService);
  EXPECT_EQ(simulator_.Requests()[0].target, "/Game.torrent");
}

TEST_F(PackageServiceTest, PathsStayInsideTheFolder) {
  // Two links inside the folder lead back out, one to the file and one to the folder holding it,
  // so a path must stay inside after links are resolved too.
  fs::create_symlink(root_ / "secret.txt", folder_ / "link.txt");
  fs::create_directory_symlink(root_, folder_ / "up");
  // Encoded dots and slashes (%2e, %2E, %2f, %5c) are refused with 403, while links out, folders
  // and absent files answer 404.
  const struct {
    const char* path;
    int status;
  } cases[] = {
      {"/../secret.txt", 403},
      {"/%2e%2e/secret.txt", 403},
      {"/Game/..%2f..%2fsecret.txt", 403},
      {"/Game/%2E%2E/%2E%2E/secret.txt", 403},
      {"/Game/..%5c..%5csecret.txt", 403},
      {"/link.txt", 404},      // a link that leads out
      {"/up/secret.txt", 404},  // through a linked folder
      {"/Game", 404},           // a folder
      {"/missing.bin", 404},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto reply = Get(c.path);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, c.status);
    // Checked for every status, so not even an error body may carry the secret text.
    EXPECT_EQ(reply->body.find("secret"), std::string::npos);
  }
}

TEST_F(PackageServiceTest, ABandwidthLimitPacesAllRepliesTogetherAndCanBeLifted) {
  using Clock = std::chrono::steady_clock;
  // The limit is one pool shared by all replies of the service, not a rate per connection.
  simulator_.SetPackageBandwidth(100000);
  // Two replies of 50000 bytes each at once share 100000 bytes a second: about 1 s.
  const Clock::time_point start = Clock::now();
  std::string halves[2];
  // The second half is fetched on its own client and thread so both replies are in flight at the
  // same time; join makes its write to halves[1] visible here.
  std::thread second([&] {
    httplib::Client other("127.0.0.1", simulator_.Port(kPackageService));
    auto reply = other.Get("/Game/game.bin", {{"Range", "bytes=50000-99999"}});
    if (reply) halves[1] = reply->body;
  });
  auto first = Get("/Game/game.bin", "bytes=0-49999");
  second.join();
  const auto took = Clock::now() - start;
  ASSERT_TRUE(first);
  halves[0] = first->body;
  EXPECT_TRUE(halves[0] + halves[1] == data_);
  // 100000 bytes at 100000 bytes a second is about 1 s; the 800 ms floor leaves room for timing
  // slack.
  EXPECT_GE(took, std::chrono::milliseconds(800));
  EXPECT_LT(took, std::chrono::seconds(15));  // generous: sanitizer builds serve slowly

  // A bandwidth of 0 lifts the limit.
  simulator_.SetPackageBandwidth(0);
  const Clock::time_point unpaced = Clock::now();
  auto whole = Get("/Game/game.bin");
  ASSERT_TRUE(whole);
  EXPECT_TRUE(whole->body == data_);
  // Twice the bytes of the paced replies in less than half their time.
  EXPECT_LT(Clock::now() - unpaced, took / 2);
}

// The VIP web seed's address serves the same files, ranges included, past any bandwidth limit.
TEST_F(PackageServiceTest, TheVipWebSeedServesTheSameFilesUnpaced) {
  // The VIP address is the package URL plus vip/, so it uses the same listener and folder.
  const std::string vip = simulator_.Url(kVipWebSeedSetting);
  EXPECT_EQ(vip, simulator_.PackageUrl() + "vip/");
  // At 100 bytes a second only an unpaced reply can return kSize bytes within the client's wait.
  simulator_.SetPackageBandwidth(100);  // the whole file would take 1000 s at this pace
  auto whole = Get("/vip/Game/game.bin");
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->status, 200);
  EXPECT_TRUE(whole->body == data_);
  auto part = Get("/vip/Game/game.bin", "bytes=10-19");
  ASSERT_TRUE(part);
  EXPECT_EQ(part->status, 206);
  EXPECT_EQ(part->body, data_.substr(10, 10));
  // Escapes through the vip/ prefix must fail, though any non-200 status is accepted here.
  for (const char* path : {"/vip/../secret.txt", "/vip/Game/../../secret.txt"}) {
    auto refused = Get(path);
    ASSERT_TRUE(refused) << path;
    EXPECT_NE(refused->status, 200) << path;
  }
  auto missing = Get("/vip/Game/none.bin");
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->status, 404);
}

TEST(PackageServiceWithoutFolderTest, ServesNothingUntilGivenOne) {
  Simulator simulator;
  ASSERT_TRUE(simulator.Start());
  // PARVOLO_ROOT must be set in the test's environment.
  const fs::path folder = fs::path(std::getenv("PARVOLO_ROOT")) / "later";
  WriteBytes(folder / "a.bin", "abc");
  httplib::Client client("127.0.0.1", simulator.Port(kPackageService));
  auto before = client.Get("/a.bin");
  ASSERT_TRUE(before);
  EXPECT_EQ(before->status, 404);
  // ServePackages sets the folder on a running simulator, and the very next request is served from
  // it.
  simulator.ServePackages(folder);
  auto after = client.Get("/a.bin");
  ASSERT_TRUE(after);
  EXPECT_EQ(after->status, 200);
  EXPECT_EQ(after->body, "abc");
}

}  // namespace
}  // namespace platform_sim
