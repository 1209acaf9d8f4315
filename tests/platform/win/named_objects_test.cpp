/*
 * Tests named mutexes and named shared memory segments, both kept under a run folder that each
 * test's ScopedRoot places in a fresh root. Mutexes are judged by last_error: ERROR_SUCCESS for
 * the first handle of a name, ERROR_ALREADY_EXISTS while another handle, in this process or a
 * child, is open. The tests also check the lock file name, the folder check and its refusals, and
 * whether the creating handle is still open. Segments are checked for open modes, name rules,
 * their 0600 mode in /dev/shm, a lifetime tied to the last handle, and the named strings that
 * ConstructString, ReadStrings and WriteStrings manage, where a write changes all or nothing.
 * Child roles are registered during static initialization and run by ChildProcess with one string;
 * the int they return is the exit code that Wait reports.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/win/named_mutex.h"
#include "platform/win/shared_memory.h"
#include "tests/support/child_process.h"
#include "tests/support/scoped_root.h"
#include "tests/support/wait_until.h"

namespace {
using namespace win;
namespace fs = std::filesystem;
using Mode = SharedMemorySegment::Mode;
using test_support::WaitForFile;

// Child roles: the result is the mutex's last error (0 or 183), or 99.
[[maybe_unused]] const bool kTryMutex = test_support::RegisterChildRole("mutex-try", [](const std::string& name) {
  // Each byte is widened into a wchar_t, so only plain ASCII names are passed through; the mutex
  // closes at return, after last_error is read.
  return static_cast<int>(NamedMutex(std::wstring(name.begin(), name.end())).last_error());
});

// Takes the mutex and ends without closing it.
[[maybe_unused]] const bool kAbandonMutex = test_support::RegisterChildRole("mutex-abandon", [](const std::string&) {
  // Never deleted, so no destructor runs and the child exits with the mutex still open.
  auto* leaked = new NamedMutex(L"Abandoned");
  return static_cast<int>(leaked->last_error());
});

// Holds the mutex until told to let go.
[[maybe_unused]] const bool kHoldMutex = test_support::RegisterChildRole("mutex-hold", [](const std::string&) {
  NamedMutex mutex(L"Held");
  // The ready file is written only after the mutex is taken, so the parent sees the name as held
  // once the file appears.
  std::ofstream(NamedObjectsFolder() / "ready");
  // 98 means release never came; otherwise the mutex stays open until the return destroys it.
  if (!WaitForFile(NamedObjectsFolder() / "release")) return 98;
  return static_cast<int>(mutex.last_error());
});

class NamedObjects : public testing::Test {
 protected:
  void TearDown() override {
    // Removes every segment name these tests and their children use, so a leftover cannot make a
    // later kCreateOnly open fail.
    for (const char* name : {"seg", "strings", "full", "cross", "life", "left"}) SharedMemorySegment::Remove(name);
  }
  // Gives each test a fresh root, and NamedObjectsFolder resolves under it, as the first test
  // checks.
  test_support::ScopedRoot root_;
};

TEST_F(NamedObjects, MutexLivesInTheRunFolder) {
  // The backslash and slash are percent-encoded in the lock file name, as %5C and %2F.
  NamedMutex mutex(L"Global\\Parvolo/One");
  ASSERT_TRUE(mutex.valid());
  EXPECT_EQ(NamedObjectsFolder(), root_.path() / "run" / "parvolo");
  EXPECT_TRUE(fs::exists(NamedObjectsFolder() / "Global%5CParvolo%2FOne.lock"));
  // NamedObjectsFolder is worked out again after the environment changes, so its result is not
  // fixed at first use.
  unsetenv("XDG_RUNTIME_DIR");
  // The test's runtime folder doubles as <root>/run, which must be private to be used.
  fs::permissions(root_.path() / "run", fs::perms::owner_all, fs::perm_options::replace);
  EXPECT_EQ(NamedObjectsFolder(), root_.path() / "run");
}

TEST_F(NamedObjects, SecondHandleSeesAlreadyExistsUntilAllAreClosed) {
  NamedMutex first(L"Single");
  EXPECT_EQ(first.last_error(), ERROR_SUCCESS);
  NamedMutex second(L"Single");
  EXPECT_TRUE(second.valid());
  EXPECT_EQ(second.last_error(), ERROR_ALREADY_EXISTS);
  // The lowercase name is a separate mutex.
  EXPECT_EQ(NamedMutex(L"single").last_error(), ERROR_SUCCESS);  // names keep their case

  first.Close();
  // Closing the first handle does not free the name while `second` is open.
  EXPECT_EQ(NamedMutex(L"Single").last_error(), ERROR_ALREADY_EXISTS);  // `second` keeps it alive
  // The moved-from handle no longer holds the mutex, so closing `moved` ends the last handle.
  NamedMutex moved = std::move(second);
  moved.Close();
  EXPECT_EQ(NamedMutex(L"Single").last_error(), ERROR_SUCCESS);
}

TEST_F(NamedObjects, MutexAcrossProcesses) {
  NamedMutex mine(L"Shared");
  ASSERT_EQ(mine.last_error(), ERROR_SUCCESS);
  // The child's exit code is its mutex's last_error, 183 while this process holds the name.
  EXPECT_EQ(test_support::ChildProcess("mutex-try", "Shared").Wait(), ERROR_ALREADY_EXISTS);
  mine.Close();
  EXPECT_EQ(test_support::ChildProcess("mutex-try", "Shared").Wait(), ERROR_SUCCESS);
}

TEST_F(NamedObjects, MutexHeldByAnotherProcessIsReleasedWhenItLetsGo) {
  test_support::ChildProcess child("mutex-hold");
  ASSERT_TRUE(WaitForFile(NamedObjectsFolder() / "ready"));
  EXPECT_EQ(NamedMutex(L"Held").last_error(), ERROR_ALREADY_EXISTS);
  // The release file lets the child return and close its mutex, after which the name is free here.
  std::ofstream(NamedObjectsFolder() / "release");
  EXPECT_EQ(child.Wait(), ERROR_SUCCESS);
  EXPECT_EQ(NamedMutex(L"Held").last_error(), ERROR_SUCCESS);
}

TEST_F(NamedObjects, MutexOfADeadProcessIsFree) {
  // The child leaked its handle, yet once it has exited the name counts as free.
  EXPECT_EQ(test_support::ChildProcess("mutex-abandon").Wait(), ERROR_SUCCESS);
  EXPECT_EQ(NamedMutex(L"Abandoned").last_error(), ERROR_SUCCESS);
}

// A second handle learns whether the one that created the mutex is still open: in this
// process, in another, or no longer while a later handle keeps the mutex.
TEST_F(NamedObjects, TheCreatorsHandleIsSeenWhileItIsOpen) {
  // False while no handle of the name exists.
  EXPECT_FALSE(NamedMutex::CreatorHoldsIt(L"Created"));
  NamedMutex creator(L"Created");
  ASSERT_EQ(creator.last_error(), ERROR_SUCCESS);
  NamedMutex second(L"Created");
  ASSERT_EQ(second.last_error(), ERROR_ALREADY_EXISTS);
  EXPECT_TRUE(NamedMutex::CreatorHoldsIt(L"Created"));
  NamedMutex moved = std::move(creator);
  // Moving the handle keeps its creator status.
  EXPECT_TRUE(NamedMutex::CreatorHoldsIt(L"Created"));
  moved.Close();
  EXPECT_FALSE(NamedMutex::CreatorHoldsIt(L"Created")) << "the second handle is no creator";
  second.Close();

  test_support::ChildProcess child("mutex-hold");
  ASSERT_TRUE(WaitForFile(NamedObjectsFolder() / "ready"));
  // Also seen across processes, for a mutex the child created.
  EXPECT_TRUE(NamedMutex::CreatorHoldsIt(L"Held"));
  std::ofstream(NamedObjectsFolder() / "release");
  EXPECT_EQ(child.Wait(), ERROR_SUCCESS);
  EXPECT_FALSE(NamedMutex::CreatorHoldsIt(L"Held"));
}

// The run folder is checked without a log line; a folder others may enter, or a link to a
// private folder, is refused with its reason.
TEST_F(NamedObjects, TheRunFolderCheckSaysWhyItIsRefused) {
  // An empty refusal means the folder was accepted.
  const NamedObjectsFolderCheck fresh = CheckNamedObjectsFolder();
  EXPECT_EQ(fresh.folder, root_.path() / "run" / "parvolo");
  EXPECT_EQ(fresh.refusal, "");
  fs::permissions(fresh.folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec,
                  fs::perm_options::replace);
  // With a refusal, NamedObjectsFolder returns an empty path rather than the folder.
  EXPECT_EQ(CheckNamedObjectsFolder().refusal, "its mode is 0755, not 0700");
  EXPECT_TRUE(NamedObjectsFolder().empty());

  fs::rename(fresh.folder, root_.path() / "elsewhere");
  fs::permissions(root_.path() / "elsewhere", fs::perms::owner_all, fs::perm_options::replace);
  // A symlink at the folder's path is refused even though its target is private, and a mutex can
  // then not be opened.
  fs::create_directory_symlink(root_.path() / "elsewhere", fresh.folder);
  EXPECT_EQ(CheckNamedObjectsFolder().refusal, "it is a link, not a folder");
  EXPECT_FALSE(NamedMutex(L"Linked").valid());
}

TEST_F(NamedObjects, SegmentModesAndRemoval) {
  // kOpenOnly fails on a missing name; opens that do not create pass size 0.
  EXPECT_EQ(SharedMemorySegment::Open("seg", Mode::kOpenOnly, 0), nullptr);
  auto created = SharedMemorySegment::Open("seg", Mode::kCreateOnly, 1024);
  ASSERT_NE(created, nullptr);
  // kCreateOnly fails once the name exists, while kOpenOrCreate and kOpenOnly succeed.
  EXPECT_EQ(SharedMemorySegment::Open("seg", Mode::kCreateOnly, 1024), nullptr);
  EXPECT_NE(SharedMemorySegment::Open("seg", Mode::kOpenOrCreate, 1024), nullptr);
  EXPECT_NE(SharedMemorySegment::Open("seg", Mode::kOpenOnly, 0), nullptr);

  struct stat info {};
  // SystemName gives the segment's name under /dev/shm.
  ASSERT_EQ(stat(("/dev/shm/" + SharedMemorySegment::SystemName("seg")).c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  // Remove succeeds once; after it an open fails even though `created` still holds a handle.
  EXPECT_TRUE(SharedMemorySegment::Remove("seg"));
  EXPECT_FALSE(SharedMemorySegment::Remove("seg"));
  EXPECT_EQ(SharedMemorySegment::Open("seg", Mode::kOpenOnly, 0), nullptr);
  // Names with a slash, a space or a percent sign are refused, and so are the empty name and "..".
  for (const char* bad : {"a/b", "", "..", "a b", "a%b"})
    EXPECT_EQ(SharedMemorySegment::Open(bad, Mode::kOpenOrCreate, 1024), nullptr) << bad;
}

TEST_F(NamedObjects, SegmentNamesAreScopedToTheRunFolder) {
  const std::string here = SharedMemorySegment::SystemName("x");
  test_support::ScopedRoot other;
  // The second root changes SystemName, so segment names depend on the current run folder.
  EXPECT_NE(SharedMemorySegment::SystemName("x"), here);
}

TEST_F(NamedObjects, StringsByName) {
  auto segment = SharedMemorySegment::Open("strings", Mode::kCreateOnly, 1024);
  ASSERT_NE(segment, nullptr);
  EXPECT_TRUE(segment->ConstructString("a"));
  EXPECT_TRUE(segment->ConstructString("b"));
  // Constructing an existing name fails.
  EXPECT_FALSE(segment->ConstructString("a"));
  // New strings read back empty, in the order the names were asked for.
  EXPECT_EQ(segment->ReadStrings({"a", "b"}), (std::vector<std::string>{"", ""}));
  EXPECT_TRUE(segment->WriteStrings({{"a", "first"}, {"b", std::string(100, 'b')}}));
  EXPECT_EQ(segment->ReadStrings({"b", "a"}), (std::vector<std::string>{std::string(100, 'b'), "first"}));
  // One unknown name makes the whole read nullopt.
  EXPECT_EQ(segment->ReadStrings({"a", "missing"}), std::nullopt);
  // A write naming an unknown string fails without changing the others, so "a" stays "first".
  EXPECT_FALSE(segment->WriteStrings({{"a", "x"}, {"missing", "y"}}));
  EXPECT_EQ(segment->ReadStrings({"a"}), std::vector<std::string>{"first"});
}

TEST_F(NamedObjects, TextsThatDoNotFitChangeNothing) {
  auto segment = SharedMemorySegment::Open("full", Mode::kCreateOnly, 1024);
  ASSERT_NE(segment, nullptr);
  ASSERT_TRUE(segment->ConstructString("a"));
  ASSERT_TRUE(segment->ConstructString("b"));
  ASSERT_TRUE(segment->WriteStrings({{"a", "old a"}, {"b", "old b"}}));
  // 2000 bytes cannot fit in a 1024-byte segment, so the whole write is refused and both old
  // values stay.
  EXPECT_FALSE(segment->WriteStrings({{"a", "new a"}, {"b", std::string(2000, 'x')}}));
  EXPECT_EQ(segment->ReadStrings({"a", "b"}), (std::vector<std::string>{"old a", "old b"}));
}

// Creates a segment and ends without closing it.
[[maybe_unused]] const bool kAbandonSegment = test_support::RegisterChildRole("segment-abandon", [](const std::string&) {
  auto segment = SharedMemorySegment::Open("left", Mode::kCreateOnly, 1024);
  // 2 reports that the open or the construct failed.
  if (segment == nullptr || !segment->ConstructString("text")) return 2;
  // release gives up ownership without destroying, so the segment handle is never closed before
  // exit.
  segment.release();
  return 0;
});

TEST_F(NamedObjects, SegmentGoesWithItsLastHandle) {
  auto first = SharedMemorySegment::Open("life", Mode::kCreateOnly, 1024);
  ASSERT_NE(first, nullptr);
  ASSERT_TRUE(first->ConstructString("text"));
  auto second = SharedMemorySegment::Open("life", Mode::kOpenOnly, 0);
  ASSERT_NE(second, nullptr);
  // Dropping the creator keeps the segment and its string while `second` is open.
  first.reset();
  EXPECT_EQ(second->ReadStrings({"text"}), std::vector<std::string>{""});
  EXPECT_NE(SharedMemorySegment::Open("life", Mode::kOpenOnly, 0), nullptr);
  second.reset();
  // Once the last handle closes, the name is gone, from /dev/shm too.
  EXPECT_EQ(SharedMemorySegment::Open("life", Mode::kOpenOnly, 0), nullptr);
  EXPECT_FALSE(fs::exists("/dev/shm/" + SharedMemorySegment::SystemName("life")));
}

TEST_F(NamedObjects, SegmentOfADeadProcessIsAbsent) {
  ASSERT_EQ(test_support::ChildProcess("segment-abandon").Wait(), 0);
  // A segment left by a dead child is gone, so a create-only open succeeds.
  EXPECT_EQ(SharedMemorySegment::Open("left", Mode::kOpenOnly, 0), nullptr);
  auto fresh = SharedMemorySegment::Open("left", Mode::kCreateOnly, 1024);
  ASSERT_NE(fresh, nullptr);
  EXPECT_TRUE(fresh->ConstructString("text"));  // a new, empty segment
}

// Exit codes 2 to 5 name the step that failed: open, read, compare or write; 0 means the child
// read the parent's text and wrote its own.
[[maybe_unused]] const bool kReadSegment = test_support::RegisterChildRole("segment-read", [](const std::string& expected) {
  auto segment = SharedMemorySegment::Open("cross", Mode::kOpenOnly, 0);
  if (segment == nullptr) return 2;
  auto texts = segment->ReadStrings({"text"});
  if (!texts) return 3;
  if ((*texts)[0] != expected) return 4;
  return segment->WriteStrings({{"text", "from child"}}) ? 0 : 5;
});

TEST_F(NamedObjects, StringsAcrossProcesses) {
  auto segment = SharedMemorySegment::Open("cross", Mode::kCreateOnly, 1024);
  ASSERT_NE(segment, nullptr);
  ASSERT_TRUE(segment->ConstructString("text"));
  ASSERT_TRUE(segment->WriteStrings({{"text", "from parent"}}));
  // The parent then reads the child's write through its own handle.
  EXPECT_EQ(test_support::ChildProcess("segment-read", "from parent").Wait(), 0);
  EXPECT_EQ(segment->ReadStrings({"text"}), std::vector<std::string>{"from child"});
}

}  // namespace
