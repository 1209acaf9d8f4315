/*
 * Checks DownloadToFile and PostMultipartFile against the simulator's document server. Each test
 * gets a fresh downloads folder and limits of a 3 s stall timeout and a 1000-byte download cap,
 * which single tests narrow or widen. The download cases check that the target is replaced only
 * after a complete, allowed transfer, and otherwise stays as it was or stays absent: after a
 * refused scheme, an oversized body, a stall or a cancel from the progress callback. The upload
 * cases check the form's parts, their order and headers, and that a silent server or a non-HTTP
 * URL gives an empty answer.
 */
#include "webservices/cloud_save_transfer.h"

#include <gtest/gtest.h>

#include <chrono>

#include "tests/support/save_folder_files.h"
#include "tools/platform-sim/families/cloud_save_family.h"
#include "tools/platform-sim/multipart_form.h"
#include "tools/platform-sim/simulator.h"
#include "webservices/curl_global.h"
#include "webservices/service_settings.h"

namespace webservices {
namespace {

using namespace std::chrono_literals;
using platform_sim::Delivery;
using platform_sim::Route;
using platform_sim::ScriptedReply;
using test_support::HostOf;
using test_support::ReadHostFile;
using test_support::WriteHostFile;

// The target of every download; SetUp clears its folder before each test.
constexpr const char* kTarget = "C:\\downloads\\backup.zip";

class CloudSaveTransferTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(InitializeCurl());
    ASSERT_TRUE(simulator_.Start());
    std::filesystem::remove_all(HostOf("C:\\downloads"));
    std::filesystem::create_directories(HostOf("C:\\downloads"));
    limits_.stall_timeout = 3s;
    limits_.max_download_bytes = 1000;
  }
  std::string FileUrl(const std::string& name) {
    // URLs under /files/ on the documents service, the path Script registers replies for.
    return simulator_.BaseUrl("documents") + "/files/" + name;
  }
  void Script(const std::string& name, const ScriptedReply& reply) {
    simulator_.Script(Route{"documents", "/files/" + name}, reply);
  }
  static ScriptedReply Body(std::string body) {
    ScriptedReply reply;
    reply.body = std::move(body);
    return reply;
  }
  // Downloads and says how long it took.
  std::pair<bool, std::chrono::milliseconds> Download(const std::string& url) {
    const auto start = std::chrono::steady_clock::now();
    // No progress callback: nullptr is passed.
    const bool done = DownloadToFile(nullptr, url, kTarget, limits_);
    return {done, std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now() - start)};
  }

  platform_sim::Simulator simulator_;
  CloudTransferLimits limits_;
};

TEST_F(CloudSaveTransferTest, DownloadReplacesTheTargetAndReportsProgress) {
  WriteHostFile(HostOf(kTarget), "older and longer content");
  // 1000 bytes equals max_download_bytes, which is still allowed.
  Script("a.zip", Body(std::string(1000, 'z')));  // exactly the limit
  float last = 0.0f;
  EXPECT_TRUE(DownloadToFile([&](float fraction) { last = fraction; return true; },
                             FileUrl("a.zip"), kTarget, limits_));
  EXPECT_EQ(ReadHostFile(HostOf(kTarget)), std::string(1000, 'z'));
  // The last progress report covers the whole transfer.
  EXPECT_FLOAT_EQ(last, 1.0f);
  const auto requests = simulator_.RequestsTo(Route{"documents", "/files/a.zip"});
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].HeaderValue("User-Agent"), "libcurl-agent/1.0");
}

TEST_F(CloudSaveTransferTest, OnlyHttpAndHttpsAreFetched) {
  WriteHostFile(HostOf("C:\\secret.txt"), "secret");
  WriteHostFile(HostOf(kTarget), "before");
  // Non-HTTP schemes, including a local file that exists, fail and leave the old target.
  for (const std::string& url : {"file://" + HostOf("C:\\secret.txt").string(),
                                std::string("ftp://127.0.0.1:9/x.zip"),
                                std::string("dict://127.0.0.1:9/x"),
                                std::string("gopher://127.0.0.1:9/x")}) {
    EXPECT_FALSE(Download(url).first) << url;
    EXPECT_EQ(ReadHostFile(HostOf(kTarget)), "before") << url;
  }
}

TEST_F(CloudSaveTransferTest, TooLargeAnnouncedSizeStopsBeforeTheBody) {
  ScriptedReply reply = Body(std::string(5000, 'x'));
  reply.delivery = Delivery::PartialThenStall;  // Content-Length 5000, 10 bytes, then silence
  reply.partial_bytes = 10;
  reply.stall = 60s;
  Script("big.zip", reply);
  limits_.stall_timeout = 60s;  // only the size check can end it soon
  WriteHostFile(HostOf(kTarget), "before");
  const auto [done, took] = Download(FileUrl("big.zip"));
  EXPECT_FALSE(done);
  EXPECT_LT(took, 30s);  // refused at the header, not by the stall check
  // The old target is kept.
  EXPECT_EQ(ReadHostFile(HostOf(kTarget)), "before");
}

TEST_F(CloudSaveTransferTest, TooLargeBodyWithoutALengthStopsWhileReceiving) {
  ScriptedReply reply = Body(std::string(5000, 'x'));
  reply.delivery = Delivery::ChunkedThenStall;  // 1500 bytes, no Content-Length, then silence
  reply.partial_bytes = 1500;
  reply.stall = 60s;
  Script("chunked.zip", reply);
  limits_.stall_timeout = 60s;  // only the size check can end it soon
  const auto [done, took] = Download(FileUrl("chunked.zip"));
  EXPECT_FALSE(done);
  EXPECT_LT(took, 30s);
  // No target appears, since none existed before.
  EXPECT_FALSE(std::filesystem::exists(HostOf(kTarget)));

  // One byte over the cap fails too.
  Script("one-over.zip", Body(std::string(1001, 'x')));
  EXPECT_FALSE(Download(FileUrl("one-over.zip")).first);
  EXPECT_FALSE(std::filesystem::exists(HostOf(kTarget)));
}

TEST_F(CloudSaveTransferTest, AStalledServerIsGivenUp) {
  ScriptedReply reply = Body(std::string(800, 'x'));
  reply.delivery = Delivery::PartialThenStall;
  reply.partial_bytes = 100;
  reply.stall = 60s;
  Script("stalled.zip", reply);
  // A 1 s stall limit against 60 s of silence after 100 bytes.
  limits_.stall_timeout = 1s;
  const auto [done, took] = Download(FileUrl("stalled.zip"));
  EXPECT_FALSE(done);
  EXPECT_LT(took, 30s);  // given up at the stall limit, not at the server's close
  EXPECT_FALSE(std::filesystem::exists(HostOf(kTarget)));
}

TEST_F(CloudSaveTransferTest, ACancelledDownloadWritesNothing) {
  Script("c.zip", Body(std::string(900, 'x')));
  // Returning false from the progress callback cancels the transfer.
  EXPECT_FALSE(DownloadToFile([](float) { return false; }, FileUrl("c.zip"), kTarget, limits_));
  EXPECT_FALSE(std::filesystem::exists(HostOf(kTarget)));
}

TEST_F(CloudSaveTransferTest, MultipartUploadSendsThePartsInOrderWithoutExpect) {
  const std::string zip = "C:\\upload\\42.zip";
  const std::string bytes = std::string("PK\x03\x04", 4) + std::string(300000, '\x01');
  WriteHostFile(HostOf(zip), bytes);
  ScriptedReply reply = Body(R"({"Code":"1"})");
  simulator_.Script(kDocumentUploadUrl, reply);
  float last = 0.0f;
  const std::string answer = PostMultipartFile(
      simulator_.Url(kDocumentUploadUrl), zip, {{"Userid", "u7"}, {"Gameid", "42"}, {"fileMd5", "abc"}},
      [&](float fraction) { last = fraction; return true; }, limits_);
  EXPECT_EQ(answer, R"({"Code":"1"})");
  EXPECT_FLOAT_EQ(last, 1.0f);

  const auto requests = simulator_.RequestsTo(kDocumentUploadUrl);
  ASSERT_EQ(requests.size(), 1u);
  // No Expect header, so the server is not asked for a 100-continue before the body.
  EXPECT_EQ(requests[0].HeaderCount("Expect"), 0u);
  const auto parts = platform_sim::ParseMultipartForm(requests[0].HeaderValue("Content-Type"),
                                                      requests[0].body);
  ASSERT_TRUE(parts.has_value());
  std::vector<std::string> names;
  for (const auto& part : *parts) names.push_back(part.name);
  // The file first, then its name, then the fields in the order given, then the submit field.
  EXPECT_EQ(names, (std::vector<std::string>{"file", "filename", "Userid", "Gameid", "fileMd5",
                                             "submit"}));
  EXPECT_EQ((*parts)[0].data, bytes);
  // The file part carries only the path's last name.
  EXPECT_EQ((*parts)[0].file_name, "42.zip");
  EXPECT_EQ((*parts)[1].data, "42.zip");
  EXPECT_EQ((*parts)[5].data, "Submit");
}

TEST_F(CloudSaveTransferTest, AnUploadToASilentServerIsGivenUp) {
  const std::string zip = "C:\\upload\\42.zip";
  WriteHostFile(HostOf(zip), "zip bytes");
  ScriptedReply reply = Body(R"({"Code":"1"})");
  reply.delay = 60s;
  simulator_.Script(kDocumentUploadUrl, reply);
  limits_.stall_timeout = 1s;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(PostMultipartFile(simulator_.Url(kDocumentUploadUrl), zip, {}, nullptr, limits_), "");
  EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);  // given up at the stall limit, not at the answer
  // A file URL is refused and gives an empty answer.
  EXPECT_EQ(PostMultipartFile("file:///etc/hostname", zip, {}, nullptr, limits_), "");
}

}  // namespace
}  // namespace webservices
