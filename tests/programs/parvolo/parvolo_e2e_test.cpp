// The Parvolo program run for real: a first instance serving its window, second instances
// handing over their command lines, and the orderly exit.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <json/json.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "foundation/app_folders.h"
#include "foundation/main_window_messages.h"
#include "foundation/shared_login_info.h"
#include "foundation/single_instance.h"
#include "foundation/text_conversions.h"
#include "foundation/utf16_text.h"
#include "platform/win/message_queue.h"
#include "platform/win/named_mutex.h"
#include "platform/win/paths.h"
#include "platform/win/window_manager.h"
#include "programs/parvolo/update_check.h"
#include "tests/support/logged_at.h"
#include "tests/support/script_files.h"
#include "tests/support/wait_until.h"
#include "tools/platform-sim/families/client_version_family.h"
#include "tools/platform-sim/simulator.h"
#include "webservices/service_endpoints.h"
#include "webservices/service_settings.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using test_support::WaitUntil;

// The endpoint settings file with the BitTorrent engine kept on a loopback address (the
// simulator's endpoints stay when it wrote them).
void KeepBitTorrentLocal() {
  const auto file = webservices::DefaultServiceEndpointsPath();
  Json::Value settings(Json::objectValue);
  if (std::filesystem::exists(file)) {
    std::istringstream text(test_support::ReadFile(file));
    Json::parseFromStream(Json::CharReaderBuilder(), text, &settings, nullptr);
  }
  settings["BitTorrentLocalAddress"] = "127.0.0.4";
  test_support::WriteFile(file, Json::writeString(Json::StreamWriterBuilder(), settings));
}

// One run of the program, its output going to a file in the test's root.
class ProgramRun {
 public:
  explicit ProgramRun(const std::vector<std::string>& arguments, const std::string& program = PARVOLO_PROGRAM) {
    KeepBitTorrentLocal();
    static int counter = 0;
    output_ = win::ParvoloRoot() / ("parvolo-" + std::to_string(counter++) + ".out");
    std::vector<std::string> texts = {program};
    texts.insert(texts.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& text : texts) argv.push_back(text.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~ProgramRun() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  ProgramRun(const ProgramRun&) = delete;
  ProgramRun& operator=(const ProgramRun&) = delete;

  // The exit code once the program has ended within `limit`; `serve` runs meanwhile (this
  // thread's windows answer the program).
  std::optional<int> WaitForExit(std::chrono::milliseconds limit, bool serve = false) {
    const auto deadline = Clock::now() + limit;
    while (pid_ > 0 && Clock::now() < deadline) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = 0;
        code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        break;
      }
      if (serve) {
        win::MSG msg;
        while (win::PeekMessageW(&msg, nullptr, 0, 0, win::PM_REMOVE)) win::DispatchMessageW(&msg);
      }
      std::this_thread::sleep_for(5ms);
    }
    return code_;
  }
  void Signal(int number) {
    if (pid_ > 0) ::kill(pid_, number);
  }
  std::string Output() const { return test_support::ReadFile(output_); }

 private:
  pid_t pid_ = 0;
  std::optional<int> code_;
  std::filesystem::path output_;
};

std::filesystem::path LogFolder() { return *win::ToHostPath(foundation::GetLogFolder()); }

std::string LogText() {
  std::string text;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(LogFolder(), ec)) {
    if (entry.is_regular_file()) text += test_support::ReadFile(entry.path());
  }
  return text;
}

win::HWND WaitForMainWindow() {
  win::HWND window = nullptr;
  // Start-up (the web engine, the client core) takes long on a busy machine.
  WaitUntil([&] { return (window = win::FindWindowW(foundation::kMainWindowClassName, nullptr)) != nullptr; }, 90s);
  return window;
}

// This test process plays the running instance: it holds the mutex and publishes a main
// window that records what arrives.
class SecondInstanceTest : public testing::Test {
 protected:
  struct Seen {
    win::UINT message;
    win::WPARAM wparam;
    win::DWORD size;
    std::wstring text;
  };

  void SetUp() override {
    ASSERT_FALSE(foundation::IsSecondInstance(mutex_));
    win::WNDCLASSW window_class;
    window_class.style = win::CS_PUBLISHED;
    window_class.lpszClassName = foundation::kMainWindowClassName;
    window_class.lpfnWndProc = [this](win::HWND hwnd, win::UINT message, win::WPARAM wparam,
                                      win::LPARAM lparam) -> win::LRESULT {
      if (message == win::WM_COPYDATA) {
        const auto& copy = *reinterpret_cast<const win::COPYDATASTRUCT*>(lparam);
        seen_.push_back({message, wparam, copy.cbData, foundation::CopyDataToWString(copy)});
        EXPECT_EQ(copy.dwData, 0u);
      } else if (message == win::WM_SHOWWINDOW || message == win::WM_ACTIVATE) {
        seen_.push_back({message, wparam, 0, L""});
      }
      return win::DefWindowProcW(hwnd, message, wparam, lparam);
    };
    ASSERT_NE(win::RegisterClassW(window_class), 0);
    window_ = win::CreateWindowExW(0, foundation::kMainWindowClassName, L"", 0);
    ASSERT_NE(window_, nullptr);
  }
  void TearDown() override {
    win::DestroyWindow(window_);
    win::UnregisterClassW(foundation::kMainWindowClassName);
  }

  std::vector<Seen> Messages(win::UINT message) const {
    std::vector<Seen> found;
    for (const Seen& seen : seen_) {
      if (seen.message == message) found.push_back(seen);
    }
    return found;
  }

  win::NamedMutex mutex_{foundation::kSingleInstanceMutexName};
  win::HWND window_ = nullptr;
  std::vector<Seen> seen_;
};

TEST_F(SecondInstanceTest, ShowsTheRunningWindowAndForwardsItsArgumentsOnce) {
  ProgramRun second({"tesselclient://rungame/?id=10001", "\xF0\x9F\x98\x80 \xE4\xB8\xAD"});
  EXPECT_EQ(second.WaitForExit(20s, /*serve=*/true), 0);

  const auto shown = Messages(win::WM_SHOWWINDOW);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].wparam, 1u);
  EXPECT_EQ(Messages(win::WM_ACTIVATE).size(), 1u);
  const auto copies = Messages(win::WM_COPYDATA);
  ASSERT_EQ(copies.size(), 1u);
  const std::wstring expected = L"tesselclient://rungame/?id=10001 \"\U0001F600 \u4E2D\"";
  EXPECT_EQ(copies[0].text, expected);
  // UTF-16 units: the emoji takes two; one more for the NUL; two bytes each.
  EXPECT_EQ(copies[0].size, (foundation::WideToUtf16(expected).size() + 1) * 2);
  EXPECT_EQ(copies[0].size, (expected.size() + 1 + 1) * 2);
  EXPECT_EQ(copies[0].wparam, 0u);
}

TEST_F(SecondInstanceTest, WithoutArgumentsNothingIsForwarded) {
  ProgramRun second({});
  EXPECT_EQ(second.WaitForExit(20s, /*serve=*/true), 0);
  EXPECT_EQ(Messages(win::WM_SHOWWINDOW).size(), 1u);
  EXPECT_TRUE(Messages(win::WM_COPYDATA).empty());
  // Whoever started it is told why nothing else happens.
  EXPECT_NE(second.Output().find("already runs for this user; its window is shown"), std::string::npos)
      << second.Output();
}

// The running instance is still starting: its window comes after the second instance has
// started, and the command line still arrives.
class SecondInstanceDuringStartTest : public SecondInstanceTest {
 protected:
  void SetUp() override {}
};

TEST_F(SecondInstanceDuringStartTest, WaitsForTheWindowAndHandsTheCommandOver) {
  ProgramRun second({"tesselclient://rungame/?id=10001"});
  EXPECT_FALSE(second.WaitForExit(1500ms).has_value());  // still waiting for the window
  SecondInstanceTest::SetUp();
  EXPECT_EQ(second.WaitForExit(20s, /*serve=*/true), 0);
  const auto copies = Messages(win::WM_COPYDATA);
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(copies[0].text, L"tesselclient://rungame/?id=10001");
}

TEST(SecondInstanceWithoutWindowTest, ExitsNonZeroWhenNoWindowCameWithinTheWait) {
  win::NamedMutex mutex(foundation::kSingleInstanceMutexName);
  // The wait shortened by its setting (the program's own is 30 s).
  constexpr auto kWait = 2s;
  setenv(foundation::kMainWindowWaitVariable, "2000", 1);
  const auto start = Clock::now();
  ProgramRun second({"tesselclient://rungame/?id=1"});
  unsetenv(foundation::kMainWindowWaitVariable);
  const auto code = second.WaitForExit(std::chrono::milliseconds(foundation::kForwardTimeoutMs) + 20s);
  ASSERT_TRUE(code.has_value());
  EXPECT_NE(*code, 0);
  EXPECT_GE(Clock::now() - start, kWait);
  EXPECT_NE(second.Output().find("could not be handed"), std::string::npos) << second.Output();
  // A second instance does not touch the running one's log.
  EXPECT_FALSE(std::filesystem::exists(LogFolder()));
}

TEST(FirstInstanceTest, ServesForwardedUrlCommandsUntilClosed) {
  std::filesystem::create_directories(LogFolder());
  test_support::WriteFile(LogFolder() / "stale.log", "from the last run");

  ProgramRun first({});
  const win::HWND window = WaitForMainWindow();
  ASSERT_NE(window, nullptr) << first.Output();
  ASSERT_TRUE(WaitUntil([] { return LogText().find("main window ready") != std::string::npos; }, 60s));
  EXPECT_TRUE(std::filesystem::exists(LogFolder() / "stale.log"));  // the last run's log is kept
  EXPECT_NE(LogText().find("mode=0"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(*win::ToHostPath(foundation::GetUserDataFolder() + L"\\setting.ini")));
  EXPECT_EQ(foundation::SharedLoginInfo::Read(foundation::kLoginSegmentB), foundation::SharedLoginRecord{});

  ProgramRun second({"tesselclient://rungame/?id=10001"});
  EXPECT_EQ(second.WaitForExit(20s), 0);
  EXPECT_TRUE(WaitUntil([] {
    return LogText().find("command line from a second instance: tesselclient://rungame/?id=10001") !=
           std::string::npos;
  })) << LogText();
  // The client core's handlers serve it now; the line names the command handed over.
  EXPECT_TRUE(WaitUntil([] { return LogText().find("URL command dispatched: rungame?id=10001") != std::string::npos; }))
      << LogText();

  // Messages whose parameters are pointers into the program are refused from other programs.
  win::LRESULT result = 0;
  for (const win::UINT message : {foundation::WM_OPEN_GAME_PAGE, foundation::WM_RUN_OR_INSTALL_GAME}) {
    EXPECT_FALSE(win::PostMessageW(window, message, 0x1234, 0x5678)) << message;
    EXPECT_EQ(win::SendMessageTimeoutW(window, message, 0x1234, 0x5678, win::SMTO_NORMAL, 2000, &result), 0);
  }
  EXPECT_TRUE(win::IsWindow(window));

  win::PostMessageW(window, win::WM_CLOSE, 0, 0);
  EXPECT_EQ(first.WaitForExit(20s), 0) << first.Output();
  EXPECT_FALSE(foundation::SharedLoginInfo::Read(foundation::kLoginSegmentB).has_value());
  EXPECT_EQ(win::FindWindowW(foundation::kMainWindowClassName, nullptr), nullptr);
}

// Two real instances: the second starts while the first is still starting (its log is open,
// its window not yet there) and waits to hand its command over.
TEST(FirstInstanceTest, ACommandSentWhileTheClientStartsIsHandedOver) {
  ProgramRun first({});
  ASSERT_TRUE(WaitUntil([] { return LogText().find("] start ") != std::string::npos; }, 60s)) << first.Output();
  // Well inside its start-up, so that the wait holds on a busy machine as well.
  WaitUntil([] { return LogText().find("client core ready") != std::string::npos; }, 10s);
  const bool windowAlready = win::FindWindowW(foundation::kMainWindowClassName, nullptr) != nullptr;
  ProgramRun second({"tesselclient://viewgame/?id=10001"});
  EXPECT_EQ(second.WaitForExit(60s), 0) << second.Output() << first.Output();
  EXPECT_FALSE(windowAlready);
  EXPECT_TRUE(WaitUntil([] {
    return LogText().find("command line from a second instance: tesselclient://viewgame/?id=10001") !=
           std::string::npos;
  })) << LogText();
  // No catalogue here: the command's failure is in the log with its cause.
  EXPECT_TRUE(WaitUntil([] {
    return LogText().find("URL command viewgame: game 10001 is not in the catalogue") != std::string::npos;
  })) << LogText();
  first.Signal(SIGTERM);
  EXPECT_EQ(first.WaitForExit(20s), 0) << first.Output();
}

using test_support::LoggedAt;

// The version service holds its reply: the start-up check gives up at its bound (shortened
// here by its setting), the window comes, and a command sent while the check still held the
// start arrives once the window is up.
TEST(FirstInstanceTest, AHeldVersionCheckHoldsTheStartOnlyForItsBoundAndACommandSentMeanwhileArrives) {
  platform_sim::Simulator sim;
  platform_sim::SimulatorOptions options;
  options.settings_file = webservices::DefaultServiceEndpointsPath();
  ASSERT_TRUE(sim.Start(options));
  platform_sim::ScriptedReply held;
  held.held = true;
  held.use = platform_sim::ScriptUse::Always;
  held.body_contains = "10010";
  ASSERT_TRUE(sim.Script(webservices::kDataServiceUrl, held));
  auto checking = [&sim] {
    for (const auto& request : sim.RequestsTo(webservices::kDataServiceUrl))
      if (request.body.find("10010") != std::string::npos) return true;
    return false;
  };

  constexpr int kBoundMs = 3000;
  setenv(parvolo::kStartupCheckBoundVariable, std::to_string(kBoundMs).c_str(), 1);
  ProgramRun first({});
  unsetenv(parvolo::kStartupCheckBoundVariable);
  ASSERT_TRUE(WaitUntil(checking, 60s)) << first.Output();
  ProgramRun second({"tesselclient://viewgame/?id=10001"});
  EXPECT_EQ(second.WaitForExit(120s), 0) << second.Output() << first.Output();
  EXPECT_TRUE(WaitUntil([] {
    return LogText().find("command line from a second instance: tesselclient://viewgame/?id=10001") !=
           std::string::npos;
  })) << LogText();
  const std::string log = LogText();
  const double started = LoggedAt(log, "] start ");
  const double given_up = LoggedAt(log, "version check without an answer within 3000 ms");
  const double ready = LoggedAt(log, "main window ready");
  ASSERT_GE(started, 0) << log;
  ASSERT_GE(given_up, 0) << log;
  ASSERT_GE(ready, given_up) << log;
  EXPECT_GE(given_up - started, kBoundMs / 1000.0 - 0.1) << log;
  EXPECT_LT(given_up - started, kBoundMs / 1000.0 + 5) << "one bounded attempt, not three of 10 s: " << log;
  EXPECT_LT(ready, LoggedAt(log, "command line from a second instance")) << log;
  first.Signal(SIGTERM);
  EXPECT_EQ(first.WaitForExit(20s), 0) << first.Output();
  sim.Stop();
}

// A run folder that others may enter, or a link, is refused: the program ends at once,
// non-zero, with one line that names the folder and the reason.
TEST(RunFolderTest, ARefusedRunFolderEndsTheProgramAtOnceWithOneLine) {
  const std::filesystem::path folder = win::CheckNamedObjectsFolder().folder;
  const std::filesystem::path aside = folder.parent_path() / "parvolo-aside";
  const struct {
    const char* name;
    std::function<void()> refuse;
    std::function<void()> restore;
    const char* reason;
  } cases[] = {
      {"mode 0755",
       [&] { std::filesystem::permissions(folder, std::filesystem::perms(0755), std::filesystem::perm_options::replace); },
       [&] { std::filesystem::permissions(folder, std::filesystem::perms(0700), std::filesystem::perm_options::replace); },
       "its mode is 0755, not 0700"},
      {"link",
       [&] {
         std::filesystem::rename(folder, aside);
         std::filesystem::create_directory_symlink(aside, folder);
       },
       [&] {
         std::filesystem::remove(folder);
         std::filesystem::rename(aside, folder);
       },
       "it is a link, not a folder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.refuse();
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{}, std::vector<std::string>{"tesselclient://rungame/?id=1"}}) {
      const auto start = Clock::now();
      ProgramRun run(arguments);
      const auto code = run.WaitForExit(60s);
      ASSERT_TRUE(code.has_value());
      EXPECT_NE(*code, 0);
      EXPECT_LT(Clock::now() - start, 20s) << "not after a wait for a window";
      const std::string output = run.Output();
      EXPECT_EQ(output, "Parvolo: the run folder " + folder.string() + " is refused: " + c.reason + "\n");
    }
    c.restore();
  }
}

TEST(FirstInstanceTest, AutorunLeavesAUrlArgumentUndispatched) {
  const struct {
    std::vector<std::string> arguments;
    const char* options;
  } cases[] = {
      {{"--autorun", "tesselclient://rungame/?id=5"}, "autorun=1 skipupdate=0 clearcache=0 mode=0 type=2147483647 id=2147483647"},
      {{"tesselclient://rungame/?id=5"}, "autorun=0 skipupdate=0 clearcache=0 mode=2 type=0 id=5"},
  };
  for (const auto& c : cases) {
    ProgramRun first(c.arguments);
    ASSERT_NE(WaitForMainWindow(), nullptr) << first.Output();
    EXPECT_TRUE(WaitUntil([] { return LogText().find("main window ready") != std::string::npos; }));
    EXPECT_NE(LogText().find(c.options), std::string::npos) << LogText();
    first.Signal(SIGTERM);  // closes like the exit message
    EXPECT_EQ(first.WaitForExit(20s), 0) << first.Output();
  }
}

// Against the platform simulator: the version check runs unless skipupdate is given, a newer
// version without an update program beside the client does not stop start-up, and the IP
// lookup starts.
TEST(FirstInstanceTest, TheVersionCheckRunsUnlessSkipped) {
  platform_sim::Simulator sim;
  platform_sim::SimulatorOptions options;
  options.settings_file = win::ParvoloRoot() / "services.json";
  ASSERT_TRUE(sim.Start(options));
  // The program alone in a folder, without the update program that lies beside it in the build.
  const std::filesystem::path alone = win::ParvoloRoot() / "without-updater" / "Parvolo";
  std::filesystem::create_directories(alone.parent_path());
  std::filesystem::copy_file(PARVOLO_PROGRAM, alone);
  const struct {
    std::vector<std::string> arguments;
    const char* newest;
    std::size_t version_requests;
    std::string program;
  } cases[] = {
      {{"--skipupdate"}, "1.0.0.0", 0, PARVOLO_PROGRAM},
      {{"-su"}, "9.0.0.0", 0, PARVOLO_PROGRAM},
      {{}, "1.0.0.0", 1, PARVOLO_PROGRAM},
      {{}, "9.0.0.0", 1, alone.string()},  // newer, but there is no update program to take over
  };
  for (const auto& c : cases) {
    sim.Family<platform_sim::ClientVersionFamily>()->SetNewestClient(c.newest, "http://127.0.0.1/setup.exe");
    sim.ClearRequests();
    ProgramRun first(c.arguments, c.program);
    ASSERT_NE(WaitForMainWindow(), nullptr) << first.Output();
    EXPECT_TRUE(WaitUntil([&] { return !sim.RequestsTo(webservices::kPublicIpServiceUrl).empty(); }));
    std::size_t version_requests = 0;
    for (const auto& request : sim.RequestsTo(webservices::kDataServiceUrl))
      if (request.body.find("10010") != std::string::npos) ++version_requests;
    EXPECT_EQ(version_requests, c.version_requests) << c.newest;
    first.Signal(SIGTERM);
    EXPECT_EQ(first.WaitForExit(20s), 0) << first.Output();
  }
}

}  // namespace
