// The question channel's folder: removed when the process exits, and folders that earlier
// runs left behind (no listener any more) removed at the next start.
#include "browser/script_channel.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/win/unix_socket.h"
#include "tests/support/scoped_root.h"
#include "tests/support/script_files.h"

namespace browser {
namespace {

namespace fs = std::filesystem;

TEST(ScriptChannelFolders, LeftFoldersWithoutAListenerGoAndLiveOnesStay) {
  // A short folder: socket paths have room for about a hundred bytes.
  std::string pattern = (fs::temp_directory_path() / "pvsc-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const fs::path base = pattern;
  for (const char* name : {"parvolo-script-dead", "parvolo-script-live", "parvolo-script-empty", "other"})
    fs::create_directories(base / name);
  {
    // A socket whose listener has gone, as a crashed run leaves it.
    win::detail::UniqueFd dead = win::detail::ListenUnix((base / "parvolo-script-dead" / "channel").string());
    ASSERT_TRUE(dead);
  }
  win::detail::UniqueFd live = win::detail::ListenUnix((base / "parvolo-script-live" / "channel").string());
  ASSERT_TRUE(live);
  test_support::WriteFile(base / "other" / "keep", "x");
  RemoveStaleChannelFolders(base.string());
  EXPECT_FALSE(fs::exists(base / "parvolo-script-dead"));
  EXPECT_FALSE(fs::exists(base / "parvolo-script-empty"));
  EXPECT_TRUE(fs::exists(base / "parvolo-script-live" / "channel"));
  EXPECT_TRUE(fs::exists(base / "other" / "keep"));
  fs::remove_all(base);
}

TEST(ScriptChannelFolders, TheChannelsFolderGoesAtExit) {
  test_support::ScopedRoot root;
  const fs::path record = root.path() / "channel-path";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const std::string path = StartScriptChannel();
    if (path.empty() || !fs::exists(path)) _exit(2);
    test_support::WriteFile(record, path);
    std::exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  const fs::path socket = test_support::ReadFile(record);
  ASSERT_EQ(socket.parent_path().filename().string().rfind("parvolo-script-", 0), 0u) << socket;
  EXPECT_FALSE(fs::exists(socket.parent_path()));
}

}  // namespace
}  // namespace browser
