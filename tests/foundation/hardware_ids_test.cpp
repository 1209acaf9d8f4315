/*
 * Tests the hardware id helpers. It covers text normalization per id kind, direct queries through
 * a system-information source, HardwareIdStore, which collects kinds 0 to 2 on a collector outside
 * the reader, and MachineCode. FakeSystemInformation supplies the raw values. SlowMachine blocks
 * its disk query until Release, which lets tests choose when collection finishes, and
 * ThrowingMachine makes that query throw. Store reads wait up to the store's limit and give empty
 * text on a timeout, and reads after the collector finishes see the ids.
 */
#include "foundation/hardware_ids.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <stdexcept>
#include <thread>
#include <vector>

#include "foundation/digests.h"
#include "tests/support/fake_system_information.h"
#include "tests/support/wait_until.h"

namespace {

using namespace std::chrono_literals;
using test_support::FakeSystemInformation;

TEST(NormalizeDiskSerial, DecodesHexSwapsPairsAndDropsSpaces) {
  // Only the two 40-digit all-hex inputs are hex-decoded; shorter ones are just pair-swapped.
  // Swapping comes before spaces are dropped: "W D - W C C" swaps to " W D - W C", losing the
  // unpaired last C, and that gives WD-WC.
  const std::pair<std::wstring, std::wstring> cases[] = {
      {L"202020204457572d43434e343231343336352037", L"WD-WCC4N1234567"},
      {L"202020204457572D43434E343231343336352037", L"WD-WCC4N1234567"},
      {L"1234", L"2143"},
      {L"12345", L"2143"},                 // odd length: the last character is lost
      {L"A B C D ", L"ABCD"},              // spaces between the characters go
      {L"W D - W C C", L"WD-WC"},
      {std::wstring(39, L'a') + L"g", std::wstring(38, L'a') + L"ga"},  // not all hex: swapped only
      {L"", L""},
  };
  for (const auto& [raw, normalized] : cases) {
    std::wstring text = raw;
    foundation::NormalizeDiskSerial(text);
    EXPECT_EQ(text, normalized) << std::string(raw.begin(), raw.end());
  }
}

TEST(NormalizeHardwareId, ByKind) {
  std::wstring text = L"";
  // An empty permanent MAC fails normalization, a MAC address loses its colons, and a baseboard
  // serial loses its spaces.
  EXPECT_FALSE(foundation::NormalizeHardwareId(foundation::kHardwareIdPermanentMac, text));
  text = L"02FC00000001";
  EXPECT_TRUE(foundation::NormalizeHardwareId(foundation::kHardwareIdPermanentMac, text));
  EXPECT_EQ(text, L"02FC00000001");
  text = L" BSN 42 ";
  EXPECT_TRUE(foundation::NormalizeHardwareId(foundation::kHardwareIdBaseboardSerial, text));
  EXPECT_EQ(text, L"BSN42");
  text = L"02:FC:00:00:00:01";
  EXPECT_TRUE(foundation::NormalizeHardwareId(foundation::kHardwareIdMacAddress, text));
  EXPECT_EQ(text, L"02FC00000001");
}

TEST(QueryHardwareId, ResultsAndTruncation) {
  FakeSystemInformation host;
  host.permanent_mac = "02FC00000001";
  host.board_product = std::string(200, 'p');
  host.cpuid[1] = {0x000306A9, 0, 0, 0xBFEBFBFF};
  std::wstring id = L"old";
  // Kinds outside the defined range give -1, a kind the source has no value for gives 0 with empty
  // id, and a found value gives 1.
  EXPECT_EQ(foundation::QueryHardwareId(host, 7, id), -1);
  EXPECT_EQ(foundation::QueryHardwareId(host, -1, id), -1);
  EXPECT_EQ(foundation::QueryHardwareId(host, foundation::kHardwareIdDiskSerial, id), 0);
  EXPECT_EQ(id, L"");
  EXPECT_EQ(foundation::QueryHardwareId(host, foundation::kHardwareIdPermanentMac, id), 1);
  EXPECT_EQ(id, L"02FC00000001");
  EXPECT_EQ(foundation::QueryHardwareId(host, foundation::kHardwareIdBaseboardProduct, id), 1);
  // The 200-character product string is cut to 127 characters.
  EXPECT_EQ(id, std::wstring(127, L'p'));
  EXPECT_EQ(foundation::QueryHardwareId(host, foundation::kHardwareIdProcessorId, id), 1);
  // The id is the fourth value of the entry at index 1 followed by its first, each as eight
  // upper-case hex digits: BFEBFBFF then 000306A9.
  EXPECT_EQ(id, L"BFEBFBFF000306A9");
}

std::shared_ptr<FakeSystemInformation> NormalMachine() {
  auto host = std::make_shared<FakeSystemInformation>();
  host->disk_serial = "S3Z1NB0K123456";
  host->permanent_mac = "02FC00000001";
  host->board_serial = "BSN 42";
  return host;
}

// The serial as the store keeps it: pair-swapped.
const char kStoredSerial[] = "3S1ZBNK0214365";

TEST(HardwareIdStore, HoldsKindsZeroToTwoOnly) {
  foundation::HardwareIdStore store(NormalMachine());
  EXPECT_EQ(store.Get(foundation::kHardwareIdPermanentMac), "02FC00000001");
  // The store keeps the disk serial pair-swapped: S3Z1NB0K123456 becomes 3S1ZBNK0214365, and
  // MachineCode hashes that form.
  EXPECT_EQ(store.Get(foundation::kHardwareIdDiskSerial), kStoredSerial);
  EXPECT_EQ(store.Get(foundation::kHardwareIdBaseboardSerial), "BSN42");
  EXPECT_TRUE(store.ready());
  // Kinds above 2 are not collected, so the store gives empty text for them.
  EXPECT_EQ(store.Get(foundation::kHardwareIdProcessorId), "");
  EXPECT_EQ(store.Get(foundation::kHardwareIdMacAddress), "");
}

// A machine whose disk answers only when the test lets it.
class SlowMachine : public FakeSystemInformation {
 public:
  std::string DiskSerial() override {
    std::unique_lock<std::mutex> guard(lock_);
    // Blocks every disk query until Release opens the gate; the predicate also covers spurious
    // wakeups and a Release that came first.
    released_.wait(guard, [&] { return open_; });
    return FakeSystemInformation::DiskSerial();
  }
  void Release() {
    {
      std::lock_guard<std::mutex> guard(lock_);
      // Setting open_ under the lock before notifying keeps a waiter from missing the change
      // between its check and its wait.
      open_ = true;
    }
    released_.notify_all();
  }

 private:
  std::mutex lock_;
  std::condition_variable released_;
  bool open_ = false;
};

std::shared_ptr<SlowMachine> SlowNormalMachine() {
  auto host = std::make_shared<SlowMachine>();
  host->disk_serial = "S3Z1NB0K123456";
  host->permanent_mac = "02FC00000001";
  return host;
}

// Opens the gate when the test ends, so a collector still blocked in DiskSerial can finish even if
// an assertion returned early.
struct ReleaseAtEnd {
  std::shared_ptr<SlowMachine> host;
  ~ReleaseAtEnd() { host->Release(); }
};

TEST(HardwareIdStore, ReaderGivesUpAfterItsWaitAndSeesTheIdsLater) {
  auto host = SlowNormalMachine();
  ReleaseAtEnd release{host};
  foundation::HardwareIdStore store(host, 150ms);
  const auto start = std::chrono::steady_clock::now();
  // With a 150 ms limit and the disk blocked, the read returns empty only after the full wait, and
  // the store is not yet ready.
  EXPECT_EQ(store.Get(foundation::kHardwareIdDiskSerial), "");
  EXPECT_GE(std::chrono::steady_clock::now() - start, 150ms);
  EXPECT_FALSE(store.ready());

  host->Release();
  // Polls every 1 ms for up to 60 s until the collector reports that it has finished.
  ASSERT_TRUE(test_support::WaitUntil([&] { return store.ready(); }, 60s, 1ms));
  EXPECT_EQ(store.Get(foundation::kHardwareIdDiskSerial), kStoredSerial);
}

TEST(HardwareIdStore, ReaderReturnsAsSoonAsTheCollectorIsDone) {
  auto host = SlowNormalMachine();
  ReleaseAtEnd release{host};
  // The 120 s limit must not be reached, because the reader has to return soon after Release,
  // within the 60 s checked below.
  foundation::HardwareIdStore store(host, 120s);
  auto reader = std::async(std::launch::async, [&] {
    return store.Get(foundation::kHardwareIdPermanentMac);
  });
  std::this_thread::sleep_for(50ms);  // the reader waits meanwhile
  const auto released_at = std::chrono::steady_clock::now();
  host->Release();
  EXPECT_EQ(reader.get(), "02FC00000001");
  EXPECT_LT(std::chrono::steady_clock::now() - released_at, 60s) << "not the reader's whole wait";
}

// A machine whose disk query throws.
class ThrowingMachine : public FakeSystemInformation {
 public:
  std::string DiskSerial() override { throw std::runtime_error("the disk query broke"); }
};

TEST(HardwareIdStore, ACollectorThatThrowsEndsWithEmptyIdsAndKeepsTheProcess) {
  // A throw in the collector leaves every kind empty and marks the store ready, so reads do not
  // wait out the 120 s limit.
  foundation::HardwareIdStore store(std::make_shared<ThrowingMachine>(), 120s);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(store.Get(foundation::kHardwareIdDiskSerial), "");
  EXPECT_EQ(store.Get(foundation::kHardwareIdPermanentMac), "");
  EXPECT_LT(std::chrono::steady_clock::now() - start, 60s);  // not the reader's whole wait
  EXPECT_TRUE(store.ready());
}

TEST(MachineCode, IsTheSha1OfDiskSerialAndMac) {
  foundation::HardwareIdStore store(NormalMachine());
  foundation::MachineCode code(store);
  // The stored pair-swapped disk serial and the permanent MAC are joined without a separator
  // before hashing.
  EXPECT_EQ(code.Get(), foundation::Sha1Hex(std::string(kStoredSerial) + "02FC00000001"));
}

TEST(MachineCode, FailingSourcesStillGiveACode) {
  auto host = std::make_shared<FakeSystemInformation>();  // no disk, no adapter
  foundation::HardwareIdStore nothing(host);
  // With neither value present the code is the SHA-1 of empty input; with only the MAC it is the
  // MAC's own digest.
  EXPECT_EQ(foundation::MachineCode(nothing).Get(), "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709");

  host = std::make_shared<FakeSystemInformation>();
  host->permanent_mac = "02FC00000001";
  foundation::HardwareIdStore mac_only(host);
  EXPECT_EQ(foundation::MachineCode(mac_only).Get(), foundation::Sha1Hex("02FC00000001"));
}

TEST(MachineCode, StaysTheFirstCodeAfterTheCollectorFinishesLate) {
  auto host = SlowNormalMachine();
  ReleaseAtEnd release{host};
  foundation::HardwareIdStore store(host, 50ms);
  foundation::MachineCode code(store);
  // Both reads time out after 50 ms, so the first code is the SHA-1 of empty text, and MachineCode
  // keeps that result even after the store fills in.
  const std::string first = code.Get();  // both reads gave up
  EXPECT_EQ(first, foundation::Sha1Hex(""));

  host->Release();
  ASSERT_TRUE(test_support::WaitUntil([&] { return store.ready(); }, 60s, 1ms));
  EXPECT_EQ(store.Get(foundation::kHardwareIdDiskSerial), kStoredSerial);
  EXPECT_EQ(code.Get(), first);
  EXPECT_NE(foundation::MachineCode(store).Get(), first);  // a fresh one would differ
}

TEST(MachineCode, ConcurrentFirstCallsAgree) {
  auto host = SlowNormalMachine();
  ReleaseAtEnd release{host};
  foundation::HardwareIdStore store(host, 120s);
  foundation::MachineCode code(store);
  std::vector<std::future<std::string>> readers;
  for (int i = 0; i < 4; ++i)
    readers.push_back(std::async(std::launch::async, [&] { return code.Get(); }));
  std::this_thread::sleep_for(30ms);
  host->Release();
  for (auto& reader : readers)
    EXPECT_EQ(reader.get(), foundation::Sha1Hex(std::string(kStoredSerial) + "02FC00000001"));
}

// The process-wide store reads the source that is current when it is first used.
TEST(GetMachineCode, ProcessWideCodeFromTheCurrentSource) {
  // The process-wide store is created on first use from the source set here, and resetting the
  // source afterwards does not change what the store has already read.
  win::SetSystemInformation(NormalMachine());
  const std::string code = foundation::GetMachineCode();
  win::SetSystemInformation(nullptr);
  EXPECT_EQ(code, foundation::Sha1Hex(std::string(kStoredSerial) + "02FC00000001"));
  EXPECT_EQ(foundation::GetMachineCode(), code);
  // The store keeps the source it started with.
  EXPECT_EQ(foundation::HardwareIdStore::Instance().Get(foundation::kHardwareIdBaseboardSerial),
            "BSN42");
}

}  // namespace
