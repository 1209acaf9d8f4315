// An X server that ends under a running program: the program's loop ends in order, with one
// log line naming the cause, instead of the process exiting inside Xlib; a modal window's
// run ends first, without touching the display that is gone; drawing after the loss goes
// nowhere, without a crash; a pointer query after the loss gets nothing GDK would free.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/gui_session.h"
#include "tests/support/program_run.h"
#include "tests/support/wait_until.h"

namespace {

using namespace std::chrono_literals;

size_t Count(const std::string& text, const std::string& what) {
  size_t count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

// The program's own window alone, a modal window over it (whose run ends first), or the
// window alone drawn on after the loss.
class DisplayLoss : public testing::TestWithParam<const char*> {};

TEST_P(DisplayLoss, TheLoopEndsInOrderWithOneLogLine) {
  const std::string mode = GetParam();
  const test_support::XServer server = test_support::StartSecondXServer();
  ASSERT_FALSE(server.display.empty());
  const std::filesystem::path folder = std::filesystem::path(testing::TempDir()) / ("display-peer-" + mode);
  std::filesystem::create_directories(folder);
  setenv("DISPLAY", server.display.c_str(), 1);
  setenv("GDK_BACKEND", "x11", 1);
  std::vector<std::string> arguments = {folder.string()};
  if (mode != "plain") arguments.push_back(mode);
  test_support::StartedProgram peer(PARVOLO_DISPLAY_PEER, arguments, {}, folder / "run");
  ASSERT_TRUE(test_support::WaitUntil([&] { return peer.Output().find("shown") != std::string::npos; }, 30s))
      << peer.Errors();

  ASSERT_EQ(kill(server.pid, SIGKILL), 0);
  const auto code = peer.Wait(30s);
  ASSERT_TRUE(code.has_value()) << "the program did not end after its display was lost";
  EXPECT_EQ(*code, 0) << peer.Errors();
  EXPECT_NE(peer.Output().find("loop ended 3"), std::string::npos) << peer.Output();
  if (mode == "modal") {
    EXPECT_NE(peer.Output().find("modal ended\nloop ended 3"), std::string::npos) << peer.Output();
  }
  if (mode == "draw") {
    EXPECT_NE(peer.Output().find("loop ended 3\ndrawn\n"), std::string::npos) << peer.Output();
  }
  // A pointer query on the lost display fails, and its answers hold nothing GDK would free.
  if (mode == "query") {
    EXPECT_NE(peer.Output().find("loop ended 3\nqueried mask null length 0\n"), std::string::npos) << peer.Output();
  }
  EXPECT_EQ(Count(peer.Errors(), "was lost"), 1u) << peer.Errors();
}

INSTANTIATE_TEST_SUITE_P(Windows, DisplayLoss, testing::Values("plain", "modal", "draw", "query"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
