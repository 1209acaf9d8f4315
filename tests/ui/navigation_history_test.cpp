/*
 * Tests NavigationHistory, a list of tab, address and game entries with a current index. Push
 * skips a page equal to the current one in the same tab and any address starting with an excluded
 * prefix, drops the forward entries, and can be told to skip the next recordable push. Back and
 * Forward move the index and return an empty entry once they reach either end.
 */
#include "ui/navigation_history.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace client_ui {
namespace {

// The game defaults to -1 where a test does not care about it.
NavigationEntry Page(int tab, const std::string& url, int game = -1) { return {tab, url, game}; }

class HistoryTest : public testing::Test {
 protected:
  void SetUp() override {
    history.AddExcludedPrefix("http://login.test/LayerLogin/BoxLoginInfo.aspx?msg=");
    // Every address starts with the empty string, so this checks that an empty prefix is ignored
    // instead of excluding everything.
    history.AddExcludedPrefix("");  // an empty prefix excludes nothing
    history.AddExcludedPrefix("file:///");
  }
  NavigationHistory history;
};

TEST_F(HistoryTest, TheSamePageInTheSameTabIsRecordedOnce) {
  history.Push(Page(1, "http://lib.test/home"));
  history.Push(Page(1, "http://lib.test/home"));
  history.Push(Page(2, "http://lib.test/home"));  // another tab is another entry
  EXPECT_EQ(history.Size(), 2u);
  // Current is the index of the last entry: two entries, so 1.
  EXPECT_EQ(history.Current(), 1);
}

TEST_F(HistoryTest, ExcludedAddressesAreNeverRecorded) {
  // The empty address: a load replaced before the view knew its address.
  for (const std::string url : {"http://login.test/LayerLogin/BoxLoginInfo.aspx?msg=1", "file:///C:/x.html",
                                "http://login.test/LayerLogin/BoxLoginInfo.aspx?msg=", ""})
    history.Push(Page(1, url));
  EXPECT_EQ(history.Size(), 0u);
  // Back on an empty history returns the empty entry.
  EXPECT_TRUE(history.Back().IsEmpty());
  // A shorter address than the prefix, and one that differs in case, are recorded.
  history.Push(Page(1, "file://"));
  history.Push(Page(1, "FILE:///C:/x.html"));
  // Prefixes match case-sensitively and only in full.
  EXPECT_EQ(history.Size(), 2u);
}

TEST_F(HistoryTest, BackAndForwardWalkTheEntries) {
  for (const char* url : {"a", "b", "c"}) history.Push(Page(1, url));
  struct Step {
    bool back;
    std::string url;  // empty: the empty entry
    int current;
    bool canBack;
    bool canForward;
  } steps[] = {
      {true, "b", 1, true, true},   {true, "a", 0, false, true}, {true, "", 0, false, true},
      {false, "b", 1, true, true},  {false, "c", 2, true, false}, {false, "", 2, true, false},
  };
  for (const Step& step : steps) {
    const NavigationEntry entry = step.back ? history.Back() : history.Forward();
    EXPECT_EQ(entry.url, step.url);
    EXPECT_EQ(entry.IsEmpty(), step.url.empty());
    EXPECT_EQ(history.Current(), step.current);
    EXPECT_EQ(history.CanGoBack(), step.canBack);
    EXPECT_EQ(history.CanGoForward(), step.canForward);
  }
}

TEST_F(HistoryTest, ANewPageAfterGoingBackDropsTheForwardEntries) {
  for (const char* url : {"a", "b", "c"}) history.Push(Page(1, url));
  history.Back();
  history.Back();
  // Two Backs leave the index on a, so b and c are dropped and the size becomes 2.
  history.Push(Page(3, "d", 7));
  EXPECT_EQ(history.Size(), 2u);
  EXPECT_EQ(history.LastEntry(), Page(3, "d", 7));
  EXPECT_FALSE(history.CanGoForward());
  EXPECT_EQ(history.Back().url, "a");
}

TEST_F(HistoryTest, TheLoadAfterShowingAnEntryIsNotRecordedButTheNextIs) {
  history.Push(Page(1, "a"));
  history.Push(Page(1, "b"));
  history.SuppressNext();
  history.Push(Page(1, "file:///skipped"));  // excluded pages leave the suppression set
  // This push is taken by the suppression and not recorded; c is the first push recorded
  // afterwards.
  history.Push(Page(1, "a"));
  EXPECT_EQ(history.Size(), 2u);
  history.Push(Page(1, "c"));
  EXPECT_EQ(history.Size(), 3u);
}

TEST_F(HistoryTest, OneEntryGivesNeitherDirection) {
  history.Push(Page(0, "a", 10001));
  EXPECT_FALSE(history.CanGoBack());
  EXPECT_FALSE(history.CanGoForward());
  // A new history's LastEntry is empty.
  EXPECT_TRUE(NavigationHistory().LastEntry().IsEmpty());
}

}  // namespace
}  // namespace client_ui
