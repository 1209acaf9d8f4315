// The question channel's folder: removed when the process exits, and folders that earlier
// runs left behind (no listener any more) removed at the next start; what it logs of a
// connection that brings no question.
#include "browser/script_channel.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>

#include "browser/script_protocol.h"
#include "platform/win/unix_socket.h"
#include "tests/support/log_capture.h"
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


// Sends `question` over the channel, ends the writing and reads the answer until the channel
// closes the connection; "?" when it cannot connect.
std::string AskChannelOnce(const std::string& path, const std::string& question) {
  win::detail::UniqueFd fd;
  if (win::detail::ConnectUnix(path, std::chrono::steady_clock::now() + std::chrono::seconds(30), &fd) !=
      win::detail::ConnectStatus::kOk)
    return "?";
  fcntl(fd.get(), F_SETFL, fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
  if (!question.empty() && write(fd.get(), question.data(), question.size()) != static_cast<ssize_t>(question.size()))
    return "?";
  shutdown(fd.get(), SHUT_WR);
  std::string answer;
  char buffer[256];
  for (ssize_t n; (n = read(fd.get(), buffer, sizeof buffer)) > 0;) answer.append(buffer, static_cast<std::size_t>(n));
  return answer;
}

// Another program's start looks whether the channel still listens by connecting and closing:
// no question, so no refused question in the log; a question that does not decode still is.
TEST(ScriptChannelQuestions, AConnectionWithoutAQuestionIsNoRefusedQuestion) {
  // The channel is started once per process and removed at its exit: in a child of its own.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    test_support::LogCapture log;
    const std::string path = StartScriptChannel();
    if (path.empty()) std::exit(2);
    const struct {
      std::string question;
      std::string answer;
      int refusedSoFar;
    } cases[] = {
        {"", "", 0},
        {"not a question", browser::script_protocol::AnswerNotHandled(), 1},
        {"", "", 1},
    };
    int failed = 0;
    for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
      // The channel closes the connection after its log line: the count is final here.
      const std::string answer = AskChannelOnce(path, cases[i].question);
      const int refused = log.Count("a question refused");
      if (answer != cases[i].answer || refused != cases[i].refusedSoFar) {
        fprintf(stderr, "case %d: answer \"%s\", %d refused questions logged\n", i, answer.c_str(), refused);
        failed = 10 + i;
      }
    }
    std::exit(failed);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace browser
