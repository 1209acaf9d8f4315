// The game launcher: recent-list events become posts to the main window, and only the main
// window's handler touches the game tiles.
#include "games/game_launcher.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "games/game_event.h"
#include "games/game_management.h"
#include "games/game_registry.h"
#include "games/main_window_messages.h"
#include "platform/win/message_queue.h"
#include "platform/win/window_manager.h"
#include "tests/support/recording_window.h"
#include "tests/support/scoped_root.h"

namespace games {
namespace {

using Post = std::tuple<win::UINT, int, int>;  // message, wParam, lParam
using Posts = std::vector<Post>;

// Records every tile operation with the thread it ran on.
class FakeTiles : public IGameTiles {
 public:
  // Each operation adds one entry to calls and one to threads, so the two vectors stay the same
  // length; ResetTiles also keeps a copy of the list it was given, so a test can check the order
  // the handler read at that moment.
  void ResetTiles(const std::vector<int>& recentGames) override {
    calls.push_back("reset");
    resets.push_back(recentGames);
    threads.push_back(std::this_thread::get_id());
  }
  void AppendTile(int gameId) override {
    calls.push_back("append " + std::to_string(gameId));
    threads.push_back(std::this_thread::get_id());
  }
  void RemoveTile(int gameId) override {
    calls.push_back("remove " + std::to_string(gameId));
    threads.push_back(std::this_thread::get_id());
  }
  // Entries are "reset", "append <id>" or "remove <id>", and the tests compare the whole vector,
  // so both order and count matter.
  std::vector<std::string> calls;
  std::vector<std::vector<int>> resets;
  // One thread id per recorded call; the worker test checks that every one is the test's own
  // thread.
  std::vector<std::thread::id> threads;
};

// A stand-in for the main window: records its private messages; when a launcher is set it
// hands WM_RECENT_GAMES_CHANGED to it as the real handler does.
class TestMainWindow : public test_support::RecordingWindow {
 public:
  TestMainWindow() : RecordingWindow(L"TestLauncherMainFrame") {
    // Each WM_RECENT_GAMES_CHANGED is forwarded with wparam as the event kind and lparam as the
    // game id; with launcher still null the message is only recorded.
    onMessage = [this](const test_support::Received& got) {
      if (got.message == WM_RECENT_GAMES_CHANGED && launcher != nullptr)
        launcher->ApplyRecentGamesChange(static_cast<int>(got.wparam), static_cast<int>(got.lparam));
    };
  }

  // Serves the queue, then hands back what arrived.
  Posts Take() {
    // Pumping first delivers what is posted and lets the handler run, so any message the handler
    // posts in turn, such as WM_GAME_TILE_MASKS, is also among the messages read below.
    test_support::PumpPending();
    Posts taken;
    for (const test_support::Received& got : Messages())
      taken.emplace_back(got.message, static_cast<int>(got.wparam), static_cast<int>(got.lparam));
    // Clearing makes each Take return only what arrived since the previous Take, which is why
    // tests call it just to drop setup posts.
    Clear();
    return taken;
  }

  GameLauncher* launcher = nullptr;
};

class GameLauncherTest : public testing::Test {
 protected:
  GameLauncherTest() {
    // Ids 10001 to 10020 are known games; the tests use ids outside this range, such as 10099 and
    // 9999, as unknown games.
    for (int id = 10001; id <= 10020; ++id) registry_.games()[id].id = id;
    management_ = std::make_unique<GameManagement>(registry_);
    management_->SetIspSource([] { return std::string(); });
    // The launcher is built after management_ and window_; being declared after both, it is also
    // destroyed before them, so it never outlives what it observes or posts to.
    launcher_ = std::make_unique<GameLauncher>(*management_, window_.hwnd);
  }

  test_support::ScopedRoot root_;
  GameRegistry registry_;
  std::unique_ptr<GameManagement> management_;
  TestMainWindow window_;
  std::unique_ptr<GameLauncher> launcher_;
  FakeTiles tiles_;
};

TEST_F(GameLauncherTest, RecentListEventsArePostedWithKindAndId) {
  management_->AddRecentGame(10001);
  management_->AppendRecentGame(10002);
  {
    auto lock = management_->Lock();
    management_->RemoveRecentGame(10001);
  }
  // Kind 0 is the front event, 1 an append and 2 a removal; the game id travels in lParam.
  EXPECT_EQ(window_.Take(), (Posts{{WM_RECENT_GAMES_CHANGED, 0, 10001},
                                   {WM_RECENT_GAMES_CHANGED, 1, 10002},
                                   {WM_RECENT_GAMES_CHANGED, 2, 10001}}));
}

TEST_F(GameLauncherTest, SeventeenthGamePostsTheRemovalBeforeTheFront) {
  // Sixteen games fill the recent list, and the Take below drops their sixteen front posts.
  for (int id = 10001; id <= 10016; ++id) management_->AddRecentGame(id);
  window_.Take();
  management_->AddRecentGame(10017);
  // The seventeenth game pushes out the oldest, 10001, and the removal is posted before the new
  // front.
  EXPECT_EQ(window_.Take(), (Posts{{WM_RECENT_GAMES_CHANGED, 2, 10001},
                                   {WM_RECENT_GAMES_CHANGED, 0, 10017}}));
}

TEST_F(GameLauncherTest, OtherKindsAndUnknownGamesPostNothing) {
  auto raise = [this](int id, int kind) {
    auto lock = management_->Lock();
    // An event is raised by setting it and notifying while the lock is held.
    management_->SetEvent(GameEvent{id, kind, nullptr});
    management_->Notify();
  };
  raise(10001, kEventTaskAdded);
  raise(10001, kEventTaskFinished);
  // Only the three recent-list kinds are posted; 9 stands for any other kind.
  raise(10001, 9);
  raise(10099, kEventRecentFront);  // not in the registry
  raise(9999, kEventRecentAppended);
  EXPECT_TRUE(window_.Take().empty());
}

TEST_F(GameLauncherTest, WithoutMainWindowNothingIsPosted) {
  // With no main window, events are dropped, not kept: after the window is set again only 10002
  // arrives.
  launcher_->SetMainWindow(nullptr);
  management_->AddRecentGame(10001);
  EXPECT_TRUE(window_.Take().empty());
  launcher_->SetMainWindow(window_.hwnd);
  EXPECT_EQ(launcher_->MainWindow(), window_.hwnd);
  management_->AddRecentGame(10002);
  EXPECT_EQ(window_.Take(), (Posts{{WM_RECENT_GAMES_CHANGED, 0, 10002}}));
}

TEST_F(GameLauncherTest, EventsOnAWorkerReachTheTilesOnlyOnTheMainThread) {
  launcher_->SetGameList(&tiles_);
  window_.launcher = launcher_.get();
  management_->AddRecentGame(10003);
  window_.Take();
  // Replaces the fake to forget the reset caused by the setup game.
  tiles_ = FakeTiles();

  std::thread worker([this] {
    management_->AddRecentGame(10001);
    management_->AppendRecentGame(10002);
  });
  worker.join();
  // On the worker the events are only posted; the handler runs later, when Take pumps the queue on
  // this thread.
  EXPECT_TRUE(tiles_.calls.empty());  // nothing touched on the worker

  const Posts posts = window_.Take();
  EXPECT_EQ(posts, (Posts{{WM_RECENT_GAMES_CHANGED, 0, 10001},
                          {WM_RECENT_GAMES_CHANGED, 1, 10002},
                          {WM_GAME_TILE_MASKS, 0, 0}}));
  // The handler reads the list when it runs: the append has happened by then.
  EXPECT_EQ(tiles_.calls, (std::vector<std::string>{"reset", "append 10002"}));
  ASSERT_EQ(tiles_.resets.size(), 1u);
  // 10001 moved in front of 10003, and 10002 was appended at the end.
  EXPECT_EQ(tiles_.resets[0], (std::vector<int>{10001, 10003, 10002}));
  for (const auto& id : tiles_.threads) EXPECT_EQ(id, std::this_thread::get_id());
}

TEST_F(GameLauncherTest, ApplyingEachKindToTheTiles) {
  struct Case {
    int kind;
    std::vector<std::string> calls;
    bool masks;
  };
  const Case cases[] = {
      {kEventRecentFront, {"reset"}, true},
      {kEventRecentAppended, {"append 10002"}, false},
      {kEventRecentRemoved, {"remove 10002", "reset"}, true},
      {kEventTaskAdded, {}, false},
  };
  management_->AddRecentGame(10001);
  management_->AddRecentGame(10003);
  window_.Take();
  launcher_->SetGameList(&tiles_);
  for (const Case& test : cases) {
    tiles_ = FakeTiles();
    launcher_->ApplyRecentGamesChange(test.kind, 10002);
    EXPECT_EQ(tiles_.calls, test.calls) << test.kind;
    // Any reset reads the current list, 10003 then 10001, whatever id was passed; 10002 is not in
    // it.
    for (const auto& reset : tiles_.resets) EXPECT_EQ(reset, (std::vector<int>{10003, 10001}));
    const Posts expected = test.masks ? Posts{{WM_GAME_TILE_MASKS, 0, 0}} : Posts{};
    EXPECT_EQ(window_.Take(), expected) << test.kind;
  }
}

TEST_F(GameLauncherTest, WithoutGameListTheHandlerDoesNothing) {
  management_->AddRecentGame(10001);
  window_.Take();
  for (int kind : {kEventRecentFront, kEventRecentAppended, kEventRecentRemoved}) {
    launcher_->ApplyRecentGamesChange(kind, 10001);
  }
  // With no game list, not even WM_GAME_TILE_MASKS is posted.
  EXPECT_TRUE(window_.Take().empty());
  launcher_->SetGameList(&tiles_);
  EXPECT_EQ(launcher_->GameList(), &tiles_);
  // Setting the list back to null detaches the tiles again.
  launcher_->SetGameList(nullptr);
  launcher_->ApplyRecentGamesChange(kEventRecentFront, 10001);
  EXPECT_TRUE(tiles_.calls.empty());
}

TEST_F(GameLauncherTest, IndexOfFollowsTheRecentList) {
  // INT_MAX marks a game that is not in the recent list, including when the list is empty.
  EXPECT_EQ(launcher_->IndexOf(10001), INT_MAX);
  management_->AddRecentGame(10001);
  management_->AddRecentGame(10002);
  management_->AppendRecentGame(10003);
  // Indexes follow list order: the latest front game is 0 and an appended game comes last.
  EXPECT_EQ(launcher_->IndexOf(10002), 0);
  EXPECT_EQ(launcher_->IndexOf(10001), 1);
  EXPECT_EQ(launcher_->IndexOf(10003), 2);
  EXPECT_EQ(launcher_->IndexOf(10004), INT_MAX);
}

TEST_F(GameLauncherTest, DestroyedLauncherNoLongerObserves) {
  // After the launcher is destroyed, events no longer reach the window.
  launcher_.reset();
  management_->AddRecentGame(10001);
  EXPECT_TRUE(window_.Take().empty());
}

}  // namespace
}  // namespace games
