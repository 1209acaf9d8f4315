/*
 * Tests that ReadUserAccount maps a user id to a name and home, giving empty fields for an unknown
 * id. Also checks that many threads asking for the current user's folders and account at once all
 * see the same answers.
 */
#include "platform/win/user_account.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <thread>
#include <vector>

#include "platform/win/paths.h"

namespace {

TEST(UserAccount, RootHasItsNameAndHomeAndAnUnknownIdHasNeither) {
  const win::UserAccount root = win::ReadUserAccount(0);
  EXPECT_EQ(root.name, "root");
  EXPECT_FALSE(root.home.empty());
  // No account is expected for this id, so both fields stay empty.
  const win::UserAccount nobody = win::ReadUserAccount(4000000000u);
  EXPECT_TRUE(nobody.name.empty());
  EXPECT_TRUE(nobody.home.empty());
}

// The user's folders are asked for from many threads at once; each sees the same profile.
TEST(UserAccount, ThreadsAskingForTheUsersFoldersAllGetTheSameOnes) {
  const win::UserAccount expected = win::ReadUserAccount(getuid());
  constexpr int kThreads = 8;
  std::vector<std::wstring> profiles(kThreads);
  std::vector<std::string> names(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    // Each thread writes only its own slots, and 50 rounds raise the chance that calls overlap.
    threads.emplace_back([&, i] {
      for (int round = 0; round < 50; ++round) {
        profiles[i] = win::SHGetFolderPath(win::CSIDL_APPDATA);
        names[i] = win::CurrentUserAccount().name;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (int i = 0; i < kThreads; ++i) {
    EXPECT_EQ(names[i], expected.name);
    EXPECT_EQ(profiles[i], profiles[0]);
  }
  if (!expected.name.empty()) {
    // When the user has a name, the application data path contains it.
    EXPECT_NE(profiles[0].find(win::UserName()), std::wstring::npos);
  }
}

}  // namespace
