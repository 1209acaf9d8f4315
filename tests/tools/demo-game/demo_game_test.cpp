// The demo game as a real process: its log, and the three cues that end it.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/win/process_list.h"
#include "tests/support/download_fixtures.h"
#include "tests/support/program_run.h"
#include "tests/support/scoped_root.h"

namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_support::StartedProgram;
using test_support::WaitUntil;

// Each test copies the built demo game into a fresh Racer folder below the test's own folder. The
// game writes game.log there, and the helpers read it back.
class DemoGame : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = test_support::TestOwnFolder() / "Racer";
    fs::remove_all(folder_);  // a repeated run starts afresh
    fs::create_directories(folder_);
    game_ = folder_ / "Racer.exe";
    fs::copy_file(PARVOLO_DEMO_GAME, game_);
  }

  // Reads the whole log afresh on each call, so polling LogHas sees lines as the running game adds
  // them; a missing log reads as empty.
  std::string Log() const {
    std::ifstream in(folder_ / "game.log");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  bool LogHas(const std::string& text) const { return Log().find(text) != std::string::npos; }
  // For "running 1\nquit: time\n" the trailing newline is dropped, rfind finds the newline at 9
  // and substr(10) gives "quit: time". For a one-line log rfind gives npos, and npos + 1 wraps to
  // 0, which keeps the whole log.
  std::string LastLine() const {
    std::string log = Log();
    if (!log.empty() && log.back() == '\n') log.pop_back();
    return log.substr(log.rfind('\n') + 1);
  }

  std::unique_ptr<StartedProgram> Start(std::vector<std::string> arguments = {}) {
    // Started from another folder: the game finds its own.
    return std::make_unique<StartedProgram>(game_, arguments, fs::temp_directory_path(),
                                            folder_.parent_path() / "output");
  }

  fs::path folder_, game_;
};

TEST_F(DemoGame, AQuitFileInItsFolderEndsItAndIsRemoved) {
  auto game = Start();
  // The first running line shows the game is up and looping before the cue is given.
  ASSERT_TRUE(WaitUntil([&] { return LogHas("running 1"); }, 60s));
  // An empty result after 100 ms shows the game has not ended on its own before the quit file
  // appears.
  EXPECT_FALSE(game->Wait(100ms).has_value());
  std::ofstream(folder_ / "quit").put('\n');
  EXPECT_EQ(game->Wait(60s), 0);
  EXPECT_EQ(LastLine(), "quit: quit file");
  EXPECT_FALSE(fs::exists(folder_ / "quit"));  // the next start runs
}

TEST_F(DemoGame, UnderASettingsNameItIsTheSettingsProgramAndEndsAtOnce) {
  const fs::path settings = folder_ / "RacerSettings.exe";
  // The same binary, under the name RacerSettings.exe, acts as the settings program: it exits with
  // 0 at once and writes settings.log, never game.log.
  fs::copy_file(PARVOLO_DEMO_GAME, settings);
  StartedProgram program(settings, {}, fs::temp_directory_path(), folder_.parent_path() / "output");
  EXPECT_EQ(program.Wait(60s), 0);
  std::ifstream in(folder_ / "settings.log");
  std::string line;
  ASSERT_TRUE(std::getline(in, line));
  EXPECT_EQ(line.rfind("settings opened ", 0), 0u) << line;
  EXPECT_FALSE(fs::exists(folder_ / "game.log"));
}

TEST_F(DemoGame, SigtermEndsItAtOnce) {
  auto game = Start();
  ASSERT_TRUE(WaitUntil([&] { return LogHas("running 1"); }, 60s));
  const auto before = std::chrono::steady_clock::now();
  ASSERT_EQ(kill(game->pid(), SIGTERM), 0);
  EXPECT_EQ(game->Wait(60s), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - before, 60s);  // not its 90 s of play
  EXPECT_EQ(LastLine(), "quit: signal 15");
}

TEST_F(DemoGame, ItEndsByItselfAfterTheSecondsGiven) {
  const auto before = std::chrono::steady_clock::now();
  auto game = Start({"2"});
  EXPECT_EQ(game->Wait(60s), 0);  // not its default 90 s
  // At least two seconds must pass, so the argument sets the play time rather than ending the game
  // at once.
  EXPECT_GE(std::chrono::steady_clock::now() - before, 2s);
  EXPECT_TRUE(LogHas("running 2"));
  EXPECT_EQ(LastLine(), "quit: time");
}

// Only a whole positive number sets the play time. No argument, letters, a negative, zero and a
// trailing letter all give 90 s, while 7 gives 7 s.
TEST_F(DemoGame, ArgumentsThatAreNoPositiveNumberGiveTheDefault) {
  const struct {
    std::vector<std::string> arguments;
    std::string started;
  } cases[] = {
      {{}, "for 90 s"},    {{"abc"}, "for 90 s"}, {{"-5"}, "for 90 s"},
      {{"0"}, "for 90 s"}, {{"3x"}, "for 90 s"},  {{"7"}, "for 7 s"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.empty() ? "(none)" : c.arguments[0]);
    // Removes the previous case's log so that LogHas sees only this run.
    fs::remove(folder_ / "game.log");
    auto game = Start(c.arguments);
    ASSERT_TRUE(WaitUntil([&] { return LogHas("running 1"); }, 60s));
    EXPECT_TRUE(LogHas(c.started)) << Log();
    kill(game->pid(), SIGTERM);
    // How fast is SigtermEndsItAtOnce's question: a loaded two-core machine running the
    // sanitized game has taken more than ten seconds.
    // The log tells an exit that hung after "quit: signal 15" from a signal not taken.
    EXPECT_EQ(game->Wait(30s), 0) << Log();
  }
}

TEST_F(DemoGame, TheProcessListShowsItUnderItsWindowsName) {
  auto game = Start();
  ASSERT_TRUE(WaitUntil([&] { return LogHas("running 1"); }, 60s));
  bool listed = false;
  // Only the entry with the game's pid sets listed, and only when its executable name is the bare
  // Windows name Racer.exe.
  for (const win::ProcessEntry& entry : win::ListProcesses())
    if (entry.pid == game->pid()) listed = entry.exe_file == L"Racer.exe";
  EXPECT_TRUE(listed);
}

}  // namespace
