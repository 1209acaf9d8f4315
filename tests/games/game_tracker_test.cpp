// The game tracker's scan: install states refreshed from the registry's install folders,
// newly installed games put at the front of the recent list.
#include "games/game_tracker.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <utility>
#include <vector>

#include "foundation/file_helpers.h"
#include "games/game_management.h"
#include "games/game_registry.h"
#include "platform/win/paths.h"
#include "platform/win/registry.h"
#include "tests/support/event_recorder.h"
#include "tests/support/registry_values.h"
#include "tests/support/scoped_root.h"

namespace games {
namespace {

using test_support::EventRecorder;
using test_support::Events;
using Ids = std::vector<int>;

// Each test gets its own GameRegistry holding games 10001 to 10010 of the RAR install type, plus a
// GameManagement over it. Members are built in declaration order, so root_ exists before the
// registry and is destroyed after it.
class GameTrackerTest : public testing::Test {
 protected:
  GameTrackerTest() {
    for (int id = 10001; id <= 10010; ++id) {
      GameInfo& game = registry_.games()[id];
      game.id = id;
      game.installType = kInstallRar;  // folder from SOFTWARE\TesselClient\Games\<id>
    }
    // GameManagement is built only after the registry holds its games.
    management_ = std::make_unique<GameManagement>(registry_);
    // The ISP source is a lambda that always yields an empty string.
    management_->SetIspSource([] { return std::string(); });
  }

  // For example, FolderOf(10005) is C:\Games\Game10005, with no trailing backslash; the first test
  // shows the scan storing it with one added.
  static std::wstring FolderOf(int id) { return L"C:\\Games\\Game" + std::to_wstring(id); }

  // A game only looks installed when both exist: the folder, and the per-user Path value under
  // SOFTWARE\TesselClient\Games\<id> naming it. ASSERT_TRUE inside this void helper returns from
  // Install only, so the calling test goes on.
  void Install(int id) {
    ASSERT_TRUE(foundation::CreateDirectories(FolderOf(id)));
    test_support::SetRegistryString(win::HKEY_CURRENT_USER,
                                    L"SOFTWARE\\TesselClient\\Games\\" + std::to_wstring(id),
                                    L"Path", FolderOf(id));
  }
  // Only the host folder is removed and the registry Path value stays, so the scan can tell the
  // game is gone only from the missing folder.
  void RemoveFolder(int id) { std::filesystem::remove_all(*win::ToHostPath(FolderOf(id))); }

  // FindGame is dereferenced unchecked, so only ids that registry_ holds may be passed. The read
  // is made under the registry's lock.
  int StatusOf(int id) {
    auto lock = registry_.Lock();
    return registry_.FindGame(id)->status;
  }

  test_support::ScopedRoot root_;
  GameRegistry registry_;
  std::unique_ptr<GameManagement> management_;
};

// Trace: the two AddRecentGame calls leave the recent list as {10007, 10002}, since each puts its
// id at the front. The scan finds 10001, 10002, 10005 and 10009 in ascending order. 10002 is
// already listed, so it stays where it is and raises no event. 10001, 10005 and 10009 each go to
// the front in turn, giving 10009, 10005, 10001, 10007, 10002.
TEST_F(GameTrackerTest, NewlyInstalledGamesGoToTheFrontHighestIdFirst) {
  for (int id : {10001, 10002, 10005, 10009}) Install(id);
  management_->AddRecentGame(10002);
  management_->AddRecentGame(10007);
  std::vector<int> callback;
  // The callback is set before the tracker exists and receives exactly the ids moved to the front,
  // in the same order as the kEventRecentFront events.
  management_->SetRecentGameCallback([&](int id) { callback.push_back(id); });
  GameTracker tracker(*management_);
  // The observer is made after the AddRecentGame calls, so it records only what Scan does.
  EventRecorder observer(*management_);

  EXPECT_EQ(tracker.Scan(), (Ids{10001, 10002, 10005, 10009}));
  EXPECT_EQ(management_->RecentGames(), (Ids{10009, 10005, 10001, 10007, 10002}));
  EXPECT_EQ(observer.events, (Events{{10001, kEventRecentFront},
                                     {10005, kEventRecentFront},
                                     {10009, kEventRecentFront}}));
  EXPECT_EQ(callback, (Ids{10001, 10005, 10009}));
  for (int id : {10001, 10002, 10005, 10009}) EXPECT_EQ(StatusOf(id), kStatusInstalled) << id;
  // 10007 is in the recent list but has no folder: being recent does not make a game installed.
  EXPECT_EQ(StatusOf(10007), kStatusNotInstalled);
  {
    auto lock = registry_.Lock();
    // The stored installpath ends in a backslash even though the registry Path value had none.
    EXPECT_EQ(registry_.FindGame(10005)->installpath, FolderOf(10005) + L"\\");
  }
}

// The second scan returns the same ids, but both are already in the list, so no event fires.
// 10008, which was added by hand in between, stays ahead of the games the first scan fronted.
TEST_F(GameTrackerTest, ASecondScanChangesNothing) {
  for (int id : {10003, 10004}) Install(id);
  GameTracker tracker(*management_);
  EXPECT_EQ(tracker.Scan(), (Ids{10003, 10004}));
  management_->AddRecentGame(10008);  // the user's own order is kept
  EventRecorder observer(*management_);
  EXPECT_EQ(tracker.Scan(), (Ids{10003, 10004}));
  EXPECT_TRUE(observer.events.empty());
  EXPECT_EQ(management_->RecentGames(), (Ids{10008, 10004, 10003}));
}

// The first scan fronts 10003 and then 10006, giving {10006, 10003}. After the folder of 10003 is
// removed, Scan returns only 10006 and 10003's status drops. GetInstalledGameIds follows the
// status, while the recent list keeps both entries in their order.
TEST_F(GameTrackerTest, AGameWhoseFolderIsGoneIsNoLongerInstalledButStaysInTheList) {
  for (int id : {10003, 10006}) Install(id);
  GameTracker tracker(*management_);
  ASSERT_EQ(tracker.Scan(), (Ids{10003, 10006}));
  RemoveFolder(10003);
  EXPECT_EQ(tracker.Scan(), (Ids{10006}));
  EXPECT_EQ(StatusOf(10003), kStatusNotInstalled);
  EXPECT_EQ(management_->RecentGames(), (Ids{10006, 10003}));
  EXPECT_EQ(management_->GetInstalledGameIds(), (Ids{10006}));
}

// 10004 is set to downloading and has no folder, so it keeps that status. 9000 is never looked at.
// 10010 has a folder and a Path value, but its own-setup install type is searched elsewhere. Only
// 10002 is therefore returned and fronted.
TEST_F(GameTrackerTest, OnlyStatusOneCounts) {
  Install(10002);
  {
    auto lock = registry_.Lock();
    registry_.FindGame(10004)->status = kStatusDownloading;  // no folder: stays downloading
    registry_.games()[9000].id = 9000;  // not a game id: never looked at
  }
  Install(10010);
  {
    auto lock = registry_.Lock();
    registry_.FindGame(10010)->installType = kInstallOwnSetup;  // searched elsewhere: not found
  }
  GameTracker tracker(*management_);
  EXPECT_TRUE(tracker.IsEnabled());
  EXPECT_EQ(tracker.Scan(), (Ids{10002}));
  EXPECT_EQ(StatusOf(10004), kStatusDownloading);
  EXPECT_EQ(management_->RecentGames(), (Ids{10002}));
}

// After the two loops the list is 10006 down to 10001, then 10110 down to 10101: 16 entries. 10001
// is already listed, so nothing happens for it. For 10007 the last entry, 10101, is removed before
// 10007 goes to the front; then 10102 is removed for 10008. The size stays 16.
TEST_F(GameTrackerTest, AFullListLosesItsLastGameForEachNewOne) {
  // These ids get records in the registry before they are added to the recent list.
  for (int id = 10101; id <= 10110; ++id) registry_.games()[id].id = id;
  // Oldest last: 10101 ... 10110, then 10001 ... 10006 in front of them.
  for (int id = 10101; id <= 10110; ++id) management_->AddRecentGame(id);
  for (int id = 10001; id <= 10006; ++id) management_->AddRecentGame(id);
  ASSERT_EQ(management_->RecentGames().size(), 16u);
  // 10001 is in the list already; 10007 and 10008 are new.
  for (int id : {10001, 10007, 10008}) Install(id);
  EventRecorder observer(*management_);
  GameTracker tracker(*management_);
  EXPECT_EQ(tracker.Scan(), (Ids{10001, 10007, 10008}));
  EXPECT_EQ(observer.events, (Events{{10101, kEventRecentRemoved},
                                     {10007, kEventRecentFront},
                                     {10102, kEventRecentRemoved},
                                     {10008, kEventRecentFront}}));
  const Ids recent = management_->RecentGames();
  ASSERT_EQ(recent.size(), 16u);
  EXPECT_EQ(recent[0], 10008);
  EXPECT_EQ(recent[1], 10007);
}

}  // namespace
}  // namespace games
