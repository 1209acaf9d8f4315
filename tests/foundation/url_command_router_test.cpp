#include "foundation/url_command_router.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
using Split = std::pair<std::string, std::string>;

TEST(UrlCommandRouter, SplitUrlFindsThePrefixAnywhere) {
  foundation::UrlCommandRouter router;
  // Each pair is an input and the expected (command, query); the command keeps a trailing slash,
  // the query keeps a closing quote, and a string without the prefix splits into two empty parts.
  const std::pair<std::string, Split> cases[] = {
      {"tesselclient://rungame/?id=10001", {"rungame/", "id=10001"}},
      {"tesselclient://rungame?id=10001", {"rungame", "id=10001"}},
      {"\"tesselclient://rungame/?id=10001\"", {"rungame/", "id=10001\""}},
      {"tesselclient://viewgame", {"viewgame", ""}},
      {"tesselclient://a?b?c", {"a", "b?c"}},
      {"tesselclient://", {"", ""}},
      {"http://rungame/?id=1", {"", ""}},
      {"", {"", ""}},
  };
  for (const auto& [url, expected] : cases) EXPECT_EQ(router.SplitUrl(url), expected) << url;
}

class RouterTest : public testing::Test {
 protected:
  RouterTest() {
    // Each call is recorded as the command name, a colon and the query, so both the order and the
    // exact query text can be compared.
    router_.Register("rungame", [this](const std::string& query) { calls_.push_back("rungame:" + query); });
  }
  foundation::UrlCommandRouter router_;
  std::vector<std::string> calls_;
};

TEST_F(RouterTest, DispatchRunsTheHandlerWithTheQuery) {
  EXPECT_TRUE(router_.Dispatch("tesselclient://rungame/?id=10001"));
  EXPECT_TRUE(router_.Dispatch("tesselclient://rungame?id=10001"));
  // Text before the prefix is skipped, and the closing quote stays in the query, as the expected
  // list shows.
  EXPECT_TRUE(router_.Dispatch("x \"tesselclient://rungame/?id=7\""));
  EXPECT_EQ(calls_, (std::vector<std::string>{"rungame:id=10001", "rungame:id=10001", "rungame:id=7\""}));
}

TEST_F(RouterTest, DispatchResults) {
  // False only when there is no prefix or the command is empty once its one trailing slash is
  // dropped; a non-empty command without a handler still gives true.
  const std::pair<std::string, bool> cases[] = {
      {"tesselclient://", false},    {"tesselclient:///", false},       {"tesselclient://?id=1", false},
      {"rungame/?id=1", false},      {"", false},                       {"tesselclient://nosuch/?id=1", true},
      {"tesselclient://rungame//?id=1", true},  // "rungame/" has no handler
  };
  for (const auto& [url, expected] : cases) EXPECT_EQ(router_.Dispatch(url), expected) << url;
  // None of these URLs reaches the registered rungame handler.
  EXPECT_TRUE(calls_.empty());
}

TEST_F(RouterTest, RegisterReplacesAndAnEmptyHandlerDoesNothing) {
  router_.Register("rungame", [this](const std::string& query) { calls_.push_back("new:" + query); });
  EXPECT_TRUE(router_.Dispatch("tesselclient://rungame/?id=1"));
  // After a null handler replaces it, dispatch still returns true but runs nothing.
  router_.Register("rungame", nullptr);
  EXPECT_TRUE(router_.Dispatch("tesselclient://rungame/?id=2"));
  EXPECT_EQ(calls_, std::vector<std::string>{"new:id=1"});
}

TEST_F(RouterTest, AHandlerMayReplaceItself) {
  // The handler clears its own registration while it runs; the test checks that this is allowed
  // and that the second dispatch finds nothing to run.
  router_.Register("once", [this](const std::string&) {
    router_.Register("once", nullptr);
    calls_.push_back("once");
  });
  EXPECT_TRUE(router_.Dispatch("tesselclient://once"));
  EXPECT_TRUE(router_.Dispatch("tesselclient://once"));
  EXPECT_EQ(calls_, std::vector<std::string>{"once"});
}

}  // namespace
