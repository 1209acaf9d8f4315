// The game management without transfers: the recent list, the task events, the task keys
// and a restart from userdata.dat, on real SQLite files below the test's root.
#include "games/game_management.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "foundation/app_folders.h"
#include "games/task_keys.h"
#include "tests/support/event_recorder.h"
#include "tests/support/scoped_root.h"

namespace games {
namespace {

using test_support::EventRecorder;
using test_support::Events;

// Every test gets its own fixture. root_ is declared before registry_, so root_ is built first and
// destroyed last, and the files that the registry and the management write below the root outlive
// both of them.
class GameManagementTest : public testing::Test {
 protected:
  // The map's operator[] inserts default records for ids 10001 to 10020. The tests need these
  // known ids: an id outside the range, such as 10099, counts as an unknown game.
  GameManagementTest() {
    for (int id = 10001; id <= 10020; ++id) {
      registry_.games()[id].id = id;
      registry_.games()[id].needsSave = true;
    }
  }

  // Each call builds a new management over the shared registry_. A test may therefore change
  // registry_ after this call, as the installed-ids and mask tests do, and the management still
  // sees the change.
  std::unique_ptr<GameManagement> NewManagement() {
    auto management = std::make_unique<GameManagement>(registry_);
    management->SetIspSource([] { return std::string(); });
    return management;
  }

  // The key comes from MakeTaskKey: type kProductGame with id 10001 gives "g_10001". The fixed
  // productName lets the restart test check that the name survives the saved file.
  static std::shared_ptr<DownloadTaskInfo> Task(int type, int id, int status) {
    auto task = std::make_shared<DownloadTaskInfo>();
    task->taskID = MakeTaskKey(type, id);
    task->productID = id;
    task->productType = type;
    task->taskStatus = status;
    task->productName = L"任务";
    return task;
  }

  test_support::ScopedRoot root_;
  GameRegistry registry_;
};

// Each of the four product types prefixes the id with its own letter and an underscore. Any other
// type, here 4 and -1, gives an empty key. TaskKeyOf(game) uses the game prefix.
TEST(TaskKeys, LetterPerProductType) {
  const std::pair<int, const char*> cases[] = {
      {kProductGame, "g_10005"}, {kProductPatch, "p_10005"},
      {kProductEnvironment, "e_10005"}, {kProductTools, "t_10005"}, {4, ""}, {-1, ""}};
  for (const auto& [type, key] : cases) EXPECT_EQ(MakeTaskKey(type, 10005), key) << type;
  GameInfo game;
  game.id = 10007;
  EXPECT_EQ(TaskKeyOf(game), "g_10007");
}

// The recent list keeps at most 16 ids, with the newest at the front. After 10001 to 10016 are
// added, 10016 is first and 10001 is last. Adding 10017 first reports the removal of 10001, then
// the front insertion, and leaves 10002 last.
TEST_F(GameManagementTest, RecentListEventSequences) {
  auto management = NewManagement();
  EventRecorder observer(*management);
  for (int id = 10001; id <= 10016; ++id) management->AddRecentGame(id);
  observer.events.clear();

  management->AddRecentGame(10017);  // a 17th game pushes the oldest out
  EXPECT_EQ(observer.events, (Events{{10001, kEventRecentRemoved}, {10017, kEventRecentFront}}));
  auto recent = management->RecentGames();
  ASSERT_EQ(recent.size(), 16u);
  EXPECT_EQ(recent.front(), 10017);
  EXPECT_EQ(recent.back(), 10002);

  observer.events.clear();
  // The list starts 10017, 10016, 10015. Moving an id that is already present gives no removal
  // event, only the front event.
  management->AddRecentGame(10015);  // third in the list: moved with one event
  EXPECT_EQ(observer.events, (Events{{10015, kEventRecentFront}}));
  recent = management->RecentGames();
  EXPECT_EQ(std::vector<int>(recent.begin(), recent.begin() + 3),
            (std::vector<int>{10015, 10017, 10016}));

  observer.events.clear();
  management->AppendRecentGame(10018);  // full: nothing
  management->AddRecentGame(9000);      // not a game: nothing
  management->AddRecentGame(10099);     // unknown: nothing
  EXPECT_TRUE(observer.events.empty());
  EXPECT_EQ(management->RecentGames().size(), 16u);

  {
    // Both removals run while the caller holds the management's lock. The block releases the lock
    // before the appends.
    auto lock = management->Lock();
    management->RemoveRecentGame(10003);
    management->RemoveRecentGame(10003);  // absent: nothing
  }
  // The removal of 10003 left 15 entries, so an append now succeeds at the back.
  management->AppendRecentGame(10018);
  management->AppendRecentGame(10017);  // present: nothing
  EXPECT_EQ(observer.events, (Events{{10003, kEventRecentRemoved}, {10018, kEventRecentAppended}}));
  EXPECT_EQ(management->RecentGames().back(), 10018);
  EXPECT_EQ(management->GetEvent().kind, 0);  // reset after every notification
  EXPECT_EQ(management->GetEvent().task, nullptr);
}

// The callback fires for AddRecentGame and for a game task added through AddTask, which also
// brings its game to the front. AppendRecentGame does not fire it.
TEST_F(GameManagementTest, RecentCallbackGetsEveryFrontInsertion) {
  auto management = NewManagement();
  std::vector<int> called;
  management->SetRecentGameCallback([&](int id) { called.push_back(id); });
  management->AddRecentGame(10002);
  management->AppendRecentGame(10003);
  management->AddTask(false, Task(kProductGame, 10004, kTaskQueued));
  EXPECT_EQ(called, (std::vector<int>{10002, 10004}));
}

TEST_F(GameManagementTest, TaskEventSequences) {
  auto management = NewManagement();
  management->Load(foundation::GetUserDataFolder());
  registry_.games()[10001].id = 10001;  // Load replaced the map with the (empty) file's games
  registry_.games()[10002].id = 10002;
  EventRecorder observer(*management);

  const auto running = Task(kProductGame, 10001, kTaskRunning);
  const auto queued = Task(kProductGame, 10002, kTaskQueued);
  const auto environment = Task(kProductEnvironment, 7, kTaskQueued);
  management->AddTask(false, running);
  management->AddTask(false, queued);
  management->AddTask(false, environment);
  // A running task reports kEventTaskAdded and a queued one kEventTaskQueued. Each game task then
  // moves its game to the front of the recent list. The environment task with id 7 reports only
  // its queued event.
  EXPECT_EQ(observer.events, (Events{{10001, kEventTaskAdded}, {10001, kEventRecentFront},
                                     {10002, kEventTaskQueued}, {10002, kEventRecentFront},
                                     {7, kEventTaskQueued}}));
  // Comparing the shared_ptr shows that observers receive the very object that was added.
  EXPECT_EQ(observer.tasks[0], running);
  EXPECT_EQ(management->FindTask("g_10001"), running);
  EXPECT_EQ(management->FindTask("g_404"), nullptr);

  observer.events.clear();
  management->FinishTask(running);
  management->RemoveTask(running);
  management->RemoveTask(running);  // gone: nothing
  // The finish and remove events carry id 0. The second RemoveTask finds nothing and adds no
  // event.
  EXPECT_EQ(observer.events, (Events{{0, kEventTaskFinished}, {0, kEventTaskRemoved}}));
  EXPECT_EQ(running->taskStatus, kTaskFinished);

  // Deleting a queued game's task drops it from the recent list; the queued package cannot
  // be restarted (no torrent, no record), so no event 8 follows.
  observer.events.clear();
  // The status is set first so the test can show that DeleteTask resets it to kStatusNotInstalled.
  registry_.games()[10002].status = kStatusDownloading;
  management->DeleteTask(queued);
  EXPECT_EQ(observer.events, (Events{{10002, kEventTaskDeleted}, {10002, kEventRecentRemoved}}));
  EXPECT_EQ(registry_.games()[10002].status, kStatusNotInstalled);
  EXPECT_EQ(management->Tasks().size(), 1u);
  EXPECT_EQ(environment->taskStatus, kTaskQueued);
}

// The first management is destroyed at the end of the block. The second run reads its state back
// from the same folder into a new registry. There, 18 added games leave the 16 newest, 10018 down
// to 10003, and loading reports no events.
TEST_F(GameManagementTest, RestartLoadsTheTasksAndRecentListOfThePreviousRun) {
  const std::wstring folder = foundation::GetUserDataFolder();
  {
    auto management = NewManagement();
    management->Load(folder);
    // Load replaced the map, so the ids are put back before the recent games are added.
    for (int id = 10001; id <= 10020; ++id) registry_.games()[id].id = id;
    for (int id = 10001; id <= 10018; ++id) management->AddRecentGame(id);
    management->AddTask(false, Task(kProductGame, 10005, kTaskRunning));
    auto finished = Task(kProductPatch, 120, kTaskFinished);
    management->AddTask(false, finished);
  }
  GameRegistry registry;
  for (int id = 10001; id <= 10020; ++id) registry.games()[id].id = id;
  GameManagement management(registry);
  EventRecorder observer(management);
  management.Load(folder);
  EXPECT_TRUE(observer.events.empty());
  std::vector<int> expected;
  for (int id = 10018; id >= 10003; --id) expected.push_back(id);
  EXPECT_EQ(management.RecentGames(), expected);
  const TaskMap tasks = management.Tasks();
  ASSERT_EQ(tasks.size(), 2u);
  EXPECT_EQ(tasks.at("g_10005")->taskStatus, kTaskQueued);  // was running
  EXPECT_EQ(tasks.at("p_120")->taskStatus, kTaskFinished);
  EXPECT_EQ(tasks.at("g_10005")->productName, L"任务");
}

// Only kStatusInstalled counts, and kStatusInstalledOther does not. 10009 is marked before 10002,
// yet the result lists 10002 first.
TEST_F(GameManagementTest, InstalledGameIdsAreTheGamesWithStatusOneInIdOrder) {
  auto management = NewManagement();
  registry_.games()[10009].status = kStatusInstalled;
  registry_.games()[10002].status = kStatusInstalled;
  registry_.games()[10003].status = kStatusInstalledOther;
  EXPECT_EQ(management->GetInstalledGameIds(), (std::vector<int>{10002, 10009}));
}

// Colour 1 gives blue.png and colour 7 gives brown.png. A record that already has a maskImage
// keeps it whatever its colour. MaskImages holds 7 names.
TEST_F(GameManagementTest, MaskImagesFollowTheMaskColour) {
  auto management = NewManagement();
  registry_.games()[10001].maskColorID = 1;
  registry_.games()[10002].maskColorID = 7;
  registry_.games()[10003].maskColorID = 8;
  registry_.games()[10003].maskImage = L"own.png";
  management->PrepareTileImages();
  EXPECT_EQ(registry_.games()[10001].maskImage, L"blue.png");
  EXPECT_EQ(registry_.games()[10002].maskImage, L"brown.png");
  EXPECT_EQ(registry_.games()[10003].maskImage, L"own.png");
  EXPECT_EQ(management->MaskImages().size(), 7u);
}

}  // namespace
}  // namespace games
