/*
 * Tests the login record that SharedLoginInfo shares between processes through named memory
 * segments. Init claims segment B. Write stores a name, id and password. Clear empties the record,
 * and ReleaseSegment lets the segment go. The static Read looks a segment up by name and gives
 * nullopt when it does not exist. The cross-process tests register child roles that run in their
 * own process. These children and the parent signal each other only by creating files in
 * win::NamedObjectsFolder(). One child keeps segment A open so the writer fills it too. Another
 * reads segment B while the parent writes, to prove that a write is never seen half done.
 */
#include "foundation/shared_login_info.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <boost/interprocess/shared_memory_object.hpp>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/win/named_mutex.h"
#include "tests/support/child_process.h"
#include "tests/support/scoped_root.h"
#include "tests/support/wait_until.h"

namespace {
using foundation::kLoginSegmentA;
using foundation::kLoginSegmentB;
using foundation::SharedLoginInfo;
using foundation::SharedLoginRecord;
using test_support::WaitForFile;
namespace fs = std::filesystem;

// The record of user n; its fields grow and shrink with n so that writes reallocate.
SharedLoginRecord RecordOf(int n) {
  // For example, RecordOf(40) gives "user40" plus 3 'u' (40 % 37), "id40" plus 11 'i' (40 % 29)
  // and "pw40" plus 40 'p' (40 % 41), so consecutive records differ in length.
  const std::string tag = std::to_string(n);
  return {"user" + tag + std::string(n % 37, 'u'), "id" + tag + std::string(n % 29, 'i'),
          "pw" + tag + std::string(n % 41, 'p')};
}

// Whether all three fields carry the same user's number.
bool IsWhole(const SharedLoginRecord& record) {
  // An empty record is what Init and Clear leave behind, so it counts as whole.
  if (record == SharedLoginRecord{}) return true;
  // The number runs from index 4 up to the first padding 'u'. For "user40uuu", find gives 6 and
  // substr(4, 2) gives "40". When n % 37 is 0 there is no padding, find gives npos, and substr
  // takes the rest of the name.
  const std::string tag = record.login_name.substr(4, record.login_name.find('u', 4) - 4);
  return record == RecordOf(std::stoi(tag));
}

class SharedLogin : public testing::Test {
 protected:
  test_support::ScopedRoot root_;
};

// Read gives an empty record, not nullopt, right after Init, which tells an existing but empty
// segment apart from a missing one.
TEST_F(SharedLogin, LoginReachesSegmentBAndLeavesNoSegmentA) {
  SharedLoginInfo info;
  ASSERT_TRUE(info.Init());
  EXPECT_TRUE(info.segment_ready());
  EXPECT_EQ(SharedLoginInfo::Read(kLoginSegmentB), SharedLoginRecord{});
  info.Write("player", "12%2B3", "5f4dcc3b5aa765d61d8327deb882cf99");
  EXPECT_EQ(SharedLoginInfo::Read(kLoginSegmentB),
            (SharedLoginRecord{"player", "12%2B3", "5f4dcc3b5aa765d61d8327deb882cf99"}));
  // No other process holds segment A here, so the write does not create it.
  EXPECT_EQ(SharedLoginInfo::Read(kLoginSegmentA), std::nullopt);

  info.Clear();
  EXPECT_EQ(SharedLoginInfo::Read(kLoginSegmentB), SharedLoginRecord{});
  info.ReleaseSegment();
  EXPECT_FALSE(info.segment_ready());
  EXPECT_EQ(SharedLoginInfo::Read(kLoginSegmentB), std::nullopt);
  // Once the segment is released, Write has no target and returns quietly.
  info.Write("after", "release", "x");  // nothing to write to, nothing breaks
}

TEST_F(SharedLogin, SegmentsAreForTheSameUserOnly) {
  SharedLoginInfo info;
  ASSERT_TRUE(info.Init());
  struct stat status {};
  // The logical segment name is mapped to its system name and looked up under /dev/shm. The test
  // then checks that the segment belongs to the effective user and that only that user can read
  // and write it.
  ASSERT_EQ(stat(("/dev/shm/" + win::SharedMemorySegment::SystemName(kLoginSegmentB)).c_str(), &status), 0);
  EXPECT_EQ(status.st_uid, geteuid());
  EXPECT_EQ(status.st_mode & 0777, 0600u);
}

// While one instance holds segment B, a second Init fails, and writes from the failed instance do
// not reach the record.
TEST_F(SharedLogin, SecondInitFindsSegmentBTaken) {
  SharedLoginInfo first;
  ASSERT_TRUE(first.Init());
  SharedLoginInfo second;
  EXPECT_FALSE(second.Init());
  second.Write("second", "2", "p");
  EXPECT_EQ(SharedLoginInfo::Read(kLoginSegmentB), SharedLoginRecord{});
  first.ReleaseSegment();
  SharedLoginInfo third;
  EXPECT_TRUE(third.Init());  // segment B went with its last handle
}

// A 2000-character id is too large for the segment, so the write is dropped whole and the earlier
// record stays readable.
TEST_F(SharedLogin, RecordThatDoesNotFitLeavesTheOldOne) {
  SharedLoginInfo info;
  ASSERT_TRUE(info.Init());
  info.Write("kept", "1", "digest");
  info.Write("new name", std::string(2000, '9'), "new digest");
  EXPECT_EQ(SharedLoginInfo::Read(kLoginSegmentB), (SharedLoginRecord{"kept", "1", "digest"}));
}

// Instance returns the same object on every call and is already initialised. It releases the
// segment at the end so later tests can Init again.
TEST_F(SharedLogin, InstanceIsOneObjectReadyAfterItsFirstUse) {
  SharedLoginInfo& info = SharedLoginInfo::Instance();
  EXPECT_EQ(&info, &SharedLoginInfo::Instance());
  EXPECT_TRUE(info.segment_ready());
  info.Write("n", "i", "p");
  EXPECT_EQ(SharedLoginInfo::Read(kLoginSegmentB), (SharedLoginRecord{"n", "i", "p"}));
  info.ReleaseSegment();
}

TEST_F(SharedLogin, RemoveSharedSegmentTakesOnlyThePlainObject) {
  SharedLoginInfo info;
  ASSERT_TRUE(info.Init());
  const std::string plain = "parvolo-test-plain-" + std::to_string(getpid());
  {
    namespace bip = boost::interprocess;
    // The object is closed at the end of this scope, but its name stays until it is removed.
    bip::shared_memory_object object(bip::create_only, plain.c_str(), bip::read_write);
  }
  // The call removes a plain object once and reports false when the name is gone. It also reports
  // false for segment B while a handle holds it, which still leaves B readable.
  EXPECT_TRUE(foundation::RemoveSharedSegment(plain));
  EXPECT_FALSE(foundation::RemoveSharedSegment(plain));
  EXPECT_FALSE(foundation::RemoveSharedSegment(kLoginSegmentB));
  EXPECT_NE(SharedLoginInfo::Read(kLoginSegmentB), std::nullopt);
}

// A sibling program that keeps segment A open until told, then checks what it holds.
[[maybe_unused]] const bool kSibling = test_support::RegisterChildRole("login-sibling", [](const std::string&) {
  // Each distinct return code marks the step that failed: open, waiting for the check signal, or a
  // wrong record.
  auto segment = win::SharedMemorySegment::Open(kLoginSegmentA, win::SharedMemorySegment::Mode::kOpenOrCreate, 1024);
  if (segment == nullptr) return 2;
  // Tells the parent that segment A exists before the parent calls Init.
  std::ofstream(win::NamedObjectsFolder() / "sibling-ready");
  if (!WaitForFile(win::NamedObjectsFolder() / "sibling-check")) return 3;
  return SharedLoginInfo::Read(kLoginSegmentA) == SharedLoginRecord{"name", "id", "pw"} ? 0 : 4;
});

TEST_F(SharedLogin, SegmentAIsWrittenWhileASiblingKeepsIt) {
  test_support::ChildProcess sibling("login-sibling");
  ASSERT_TRUE(WaitForFile(win::NamedObjectsFolder() / "sibling-ready"));
  SharedLoginInfo info;
  ASSERT_TRUE(info.Init());
  info.Write("name", "id", "pw");
  EXPECT_EQ(SharedLoginInfo::Read(kLoginSegmentA), (SharedLoginRecord{"name", "id", "pw"}));
  // The sibling checks segment A only after this file appears, so it reads the record after the
  // parent's write.
  std::ofstream(win::NamedObjectsFolder() / "sibling-check");
  EXPECT_EQ(sibling.Wait(), 0);
}

// How many whole records the reader reads before the parent may stop writing.
constexpr int kWholeToSee = 50;

// Reads segment B over and over while the parent writes; fails on a mixed record.
[[maybe_unused]] const bool kReader = test_support::RegisterChildRole("login-reader", [](const std::string&) {
  // Only non-empty whole records are counted. The deadline keeps a lost "done" from hanging the
  // child.
  int whole = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  bool announced = false;
  for (;;) {
    auto record = SharedLoginInfo::Read(kLoginSegmentB);
    if (!announced) {  // the parent starts writing once the reader runs
      std::ofstream(win::NamedObjectsFolder() / "reader-ready");
      announced = true;
    }
    if (record) {
      // The parent writes "done" last. The child exits with code 5 if it never read a single
      // non-empty record.
      if (record->login_name == "done") return whole > 0 ? 0 : 5;
      if (!IsWhole(*record)) {
        std::fprintf(stderr, "mixed record: %s %s %s\n", record->login_name.c_str(),
                     record->user_id.c_str(), record->password.c_str());
        return 4;
      }
      // The equality test fires exactly once, at the 50th whole record, so the file is created
      // once.
      if (!record->login_name.empty() && ++whole == kWholeToSee) {
        std::ofstream(win::NamedObjectsFolder() / "reader-saw");  // the parent may end
      }
    }
    if (std::chrono::steady_clock::now() > deadline) return 3;
  }
});

TEST_F(SharedLogin, ReaderInAnotherProcessNeverSeesAMixedRecord) {
  SharedLoginInfo info;
  ASSERT_TRUE(info.Init());
  test_support::ChildProcess reader("login-reader");
  ASSERT_TRUE(WaitForFile(win::NamedObjectsFolder() / "reader-ready"));
  // Writes until the reader has read a good many records among the writes.
  const auto reader_saw = win::NamedObjectsFolder() / "reader-saw";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  // The loop writes at least 500 records and keeps going until the reader has counted enough. It
  // reads the clock only every 64 writes, which leaves the writes close together.
  for (int n = 0; n < 500 || !std::filesystem::exists(reader_saw); ++n) {
    const SharedLoginRecord record = RecordOf(n);
    info.Write(record.login_name, record.user_id, record.password);
    if (n % 64 == 0 && std::chrono::steady_clock::now() > deadline) break;
  }
  // The sentinel ends the reader's loop.
  info.Write("done", "", "");
  EXPECT_EQ(reader.Wait(), 0);
}

}  // namespace
