/*
 * Tests starting programs through ShellExecuteEx and ShellExecute, the process handles they
 * return, and SpawnProcess beneath them. Each test owns a folder named after itself, reachable as
 * a host path and a Windows path, where it writes shell scripts that record their working folder
 * and arguments in a file; the test waits on the handle and reads that file back. Start always
 * requests a process handle and stores the call's result in started_, which each test checks
 * before using the returned info. ScopedRecordingShell collects what is passed to the desktop
 * shell, for URLs, folders and documents.
 */
#include "platform/win/process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <set>
#include <thread>

#include "tests/support/recording_shell.h"
#include "tests/support/script_files.h"
#include "tests/support/wait_until.h"

namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_support::ReadFile;
using test_support::WriteFile;
using test_support::WriteScript;

class ProcessTest : public testing::Test {
 protected:
  // Naming the folder after the test keeps tests from sharing files.
  ProcessTest()
      : folder_(L"process_" + TestName()) {}

  static std::wstring TestName() {
    const std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
    return std::wstring(name.begin(), name.end());
  }

  // Starts with SEE_MASK_NOCLOSEPROCESS and returns the info.
  win::ShellExecuteInfo Start(const std::wstring& file, const std::wstring& parameters = L"",
                              const std::wstring& directory = L"", const std::wstring& verb = L"open") {
    win::ShellExecuteInfo info;
    info.mask = win::SEE_MASK_NOCLOSEPROCESS;
    info.verb = verb;
    info.file = file;
    info.parameters = parameters;
    info.directory = directory;
    // Every Start call overwrites started_, so it must be checked before the next call.
    started_ = win::ShellExecuteEx(info);
    return info;
  }

  // A script that writes its folder and each argument on a line of `out`, then exits with `code`.
  void WriteArgsScript(const std::string& name, const std::string& out, int code = 0) {
    // pwd writes with > so each run replaces the file, then each argument follows on its own line
    // with >>, an empty argument as an empty line; single quotes keep a folder path with blanks as
    // one word.
    WriteScript(folder_.Host(name), "pwd > '" + folder_.Host(out).string() +
                                        "'\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '" +
                                        folder_.Host(out).string() + "'\nexit " + std::to_string(code) + "\n");
  }

  test_support::TestFolder folder_;
  bool started_ = false;
};

TEST_F(ProcessTest, ScriptGetsTheSplitParametersAndWorkingFolder) {
  WriteArgsScript("args.sh", "out.txt", 7);
  fs::create_directories(folder_.Host("work"));
  // Parameters split at blanks outside double quotes, a backslash before a quote keeps the quote,
  // and "" gives an empty argument; the script sees -a, two words, 游戏, q"uote and an empty string,
  // and the Windows working folder becomes its pwd.
  auto info = Start(folder_.Windows(L"args.sh"), L"-a \"two words\" 游戏 \"q\\\"uote\" \"\"",
                    folder_.Windows(L"work"));
  ASSERT_TRUE(started_);
  EXPECT_EQ(info.error, win::ERROR_SUCCESS);
  ASSERT_TRUE(info.process.Valid());
  EXPECT_GT(info.process.Pid(), 0);
  ASSERT_TRUE(info.process.Wait(60s));
  EXPECT_EQ(info.process.ExitCode(), 7);
  EXPECT_EQ(ReadFile(folder_.Host("out.txt")),
            folder_.Host("work").string() + "\n-a\ntwo words\n游戏\nq\"uote\n\n");
}

TEST_F(ProcessTest, BareNamesComeFromPathAndExeFallsBackToTheBareProgram) {
  // Bare names are searched on PATH; for false.exe no such file exists, so false runs and exits
  // with 1.
  auto ok = Start(L"true");
  ASSERT_TRUE(started_);
  ASSERT_TRUE(ok.process.Wait());
  EXPECT_EQ(ok.process.ExitCode(), 0);

  auto failing = Start(L"false.exe");
  ASSERT_TRUE(started_);
  ASSERT_TRUE(failing.process.Wait());
  EXPECT_EQ(failing.process.ExitCode(), 1);

  // Z:\bin\true.exe does not exist, Z:\bin\true does.
  auto by_path = Start(win::ToWindowsPath(*win::FindOnPath("true")) + L".EXE");
  ASSERT_TRUE(started_);
  EXPECT_TRUE(by_path.process.Wait(60s));
}

TEST_F(ProcessTest, ExeNameIsPreferredWhenBothExist) {
  WriteArgsScript("Setup", "plain.txt");
  WriteArgsScript("Setup.exe", "exe.txt");
  // With both Setup and Setup.exe present, a request for setup.exe in other letter case runs the
  // .exe file.
  auto both = Start(folder_.Windows(L"setup.exe"));  // letter case differs as well
  ASSERT_TRUE(started_);
  ASSERT_TRUE(both.process.Wait(60s));
  EXPECT_TRUE(fs::exists(folder_.Host("exe.txt")));
  EXPECT_FALSE(fs::exists(folder_.Host("plain.txt")));

  // A bare name is looked up in the working folder first.
  fs::remove(folder_.Host("Setup.exe"));
  // With Setup.exe gone, the same bare name falls back to Setup in the working folder.
  auto bare = Start(L"Setup.exe", L"", folder_.windows);
  ASSERT_TRUE(started_);
  ASSERT_TRUE(bare.process.Wait(60s));
  EXPECT_TRUE(fs::exists(folder_.Host("plain.txt")));
}

TEST_F(ProcessTest, StartFailuresAreReportedAtOnce) {
  WriteFile(folder_.Host("noexec.sh"), "#!/bin/sh\nexit 0\n", 0644);
  WriteFile(folder_.Host("badinterp.sh"), "#!/nonexistent/interpreter\n", 0755);
  WriteFile(folder_.Host("garbage.exe"), "not a program", 0755);
  WriteFile(folder_.Host("notes.txt"), "a document");
  struct Case {
    std::wstring file;
    std::wstring directory;
    std::wstring verb;
    int error;
  };
  // Missing files, an empty name, an unmapped drive and a missing interpreter give
  // ERROR_FILE_NOT_FOUND; a script without the execute bit gives ERROR_ACCESS_DENIED; a
  // non-program gives ERROR_BAD_FORMAT even with runas; a document the shell cannot open and the
  // print verb give ERROR_NO_ASSOCIATION; a missing working folder gives ERROR_DIRECTORY.
  const Case cases[] = {
      {folder_.Windows(L"missing.exe"), L"", L"open", win::ERROR_FILE_NOT_FOUND},
      {L"no-such-program-anywhere", L"", L"open", win::ERROR_FILE_NOT_FOUND},
      {L"", L"", L"open", win::ERROR_FILE_NOT_FOUND},
      {L"Q:\\unmapped.exe", L"", L"open", win::ERROR_FILE_NOT_FOUND},
      {folder_.Windows(L"noexec.sh"), L"", L"open", win::ERROR_ACCESS_DENIED},
      {folder_.Windows(L"badinterp.sh"), L"", L"open", win::ERROR_FILE_NOT_FOUND},
      {folder_.Windows(L"garbage.exe"), L"", L"runas", win::ERROR_BAD_FORMAT},
      {folder_.Windows(L"notes.txt"), L"", L"open", win::ERROR_NO_ASSOCIATION},
      {L"true", folder_.Windows(L"no-such-folder"), L"open", win::ERROR_DIRECTORY},
      {L"true", L"", L"print", win::ERROR_NO_ASSOCIATION},
  };
  test_support::ScopedRecordingShell shell;
  shell->SetResult(false);  // documents find no program to open them
  // Each failure must be known when ShellExecuteEx returns, with no handle, not later as an exit
  // code.
  for (const Case& c : cases) {
    auto info = Start(c.file, L"", c.directory, c.verb);
    EXPECT_FALSE(started_) << testing::PrintToString(c.file);
    EXPECT_EQ(info.error, c.error) << testing::PrintToString(c.file);
    EXPECT_FALSE(info.process.Valid());
  }
  // ShellExecute gives a value above 32 on success and the error code itself on failure.
  EXPECT_GT(win::ShellExecute(L"open", L"true", L"", L"", win::SW_SHOWNORMAL), 32);
  EXPECT_EQ(win::ShellExecute(L"open", folder_.Windows(L"missing.exe"), L"", L"", win::SW_SHOWNORMAL),
            win::ERROR_FILE_NOT_FOUND);
}

TEST_F(ProcessTest, WindowsProgramsRunThroughWineOnlyWhenItIsThere) {
  // The MZ header makes the file a Windows program; with only an empty bin folder on PATH there is
  // no wine to run it, so the start fails with ERROR_BAD_FORMAT.
  WriteFile(folder_.Host("Game.exe"), std::string("MZ\x90\0\x03", 5), 0755);
  fs::create_directories(folder_.Host("bin"));
  {
    test_support::ScopedPath path(folder_.Host("bin").string());
    auto info = Start(folder_.Windows(L"Game.exe"), L"-x");
    EXPECT_FALSE(started_);
    EXPECT_EQ(info.error, win::ERROR_BAD_FORMAT);
  }
  // Once bin/wine exists the program runs through it: wine gets the file's host path, then the
  // split parameters, runs in the current folder since no directory was given, and its exit code 3
  // becomes the process's.
  WriteArgsScript("bin/wine", "wine.txt", 3);
  test_support::ScopedPath path(folder_.Host("bin").string() + ":/usr/bin:/bin");
  auto info = Start(folder_.Windows(L"Game.exe"), L"-x \"a b\"");
  ASSERT_TRUE(started_);
  ASSERT_TRUE(info.process.Wait(60s));
  EXPECT_EQ(info.process.ExitCode(), 3);
  EXPECT_EQ(ReadFile(folder_.Host("wine.txt")),
            fs::current_path().string() + "\n" + folder_.Host("Game.exe").string() + "\n-x\na b\n");
}

TEST_F(ProcessTest, UrlsFoldersAndDocumentsGoToTheShell) {
  test_support::ScopedRecordingShell shell;
  WriteFile(folder_.Host("readme.txt"), "hello");
  fs::create_directories(folder_.Host("Games"));
  // None of these starts a process: each goes to the shell, the call succeeds and no handle is
  // returned; the folder is passed in its stored spelling Games.
  for (const std::wstring& file : {std::wstring(L"https://example.test/a?b=1"),
                                   folder_.Windows(L"games"), folder_.Windows(L"readme.txt")}) {
    auto info = Start(file);
    EXPECT_TRUE(started_);
    EXPECT_FALSE(info.process.Valid());
  }
  EXPECT_EQ(shell->Opened(),
            (std::vector<std::wstring>{L"https://example.test/a?b=1", folder_.Windows(L"Games"),
                                       folder_.Windows(L"readme.txt")}));
}

TEST_F(ProcessTest, RunasRunsAsTheSameUser) {
  WriteScript(folder_.Host("id.sh"), "id -u > '" + folder_.Host("uid.txt").string() + "'\n");
  // runas starts the script under the current user id.
  auto info = Start(folder_.Windows(L"id.sh"), L"", L"", L"runas");
  ASSERT_TRUE(started_);
  ASSERT_TRUE(info.process.Wait(60s));
  EXPECT_EQ(ReadFile(folder_.Host("uid.txt")), std::to_string(getuid()) + "\n");
}

TEST_F(ProcessTest, WaitTimesOutThenTerminateEndsTheProcess) {
  auto info = Start(L"sleep", L"30");
  ASSERT_TRUE(started_);
  // Wait with a short timeout returns false and ExitCode stays empty while the process runs; after
  // Terminate the exit code is 128 plus SIGKILL, and a second Terminate on the ended process
  // returns false.
  EXPECT_FALSE(info.process.Wait(50ms));
  EXPECT_EQ(info.process.ExitCode(), std::nullopt);
  EXPECT_TRUE(info.process.Terminate());
  ASSERT_TRUE(info.process.Wait(60s));
  EXPECT_EQ(info.process.ExitCode(), 128 + SIGKILL);
  EXPECT_FALSE(info.process.Terminate());
}

TEST_F(ProcessTest, SeveralThreadsWaitForOneProcess) {
  auto info = Start(L"sh", L"-c \"sleep 0.2; exit 5\"");
  ASSERT_TRUE(started_);
  std::vector<std::thread> waiters;
  std::atomic<int> ended{0};
  for (int i = 0; i < 3; ++i) {
    // Three threads wait on one handle at once, and each must see the end and exit code 5.
    waiters.emplace_back([&] {
      if (info.process.Wait() && info.process.ExitCode() == 5) ++ended;
    });
  }
  for (auto& waiter : waiters) waiter.join();
  EXPECT_EQ(ended, 3);
}

TEST_F(ProcessTest, DroppedHandleLeavesNoZombie) {
  auto process = win::SpawnProcess("/bin/sh", {"sh", "-c", "sleep 0.1"});
  ASSERT_TRUE(process);
  const fs::path proc = "/proc/" + std::to_string(process->Pid());
  // Dropping the handle while the child still runs must still reap it later, so its /proc entry
  // disappears; WaitUntil polls every 10 ms for up to 60 s.
  process.reset();
  EXPECT_TRUE(test_support::WaitUntil([&] { return !fs::exists(proc); }, 60s, 10ms));
}

TEST_F(ProcessTest, SpawnReportsExecFailures) {
  int error = 0;
  // The last argument receives the exec error: ENOENT for a missing program and EACCES for a file
  // without the execute bit; a missing working folder fails as well.
  EXPECT_FALSE(win::SpawnProcess("/nonexistent/program", {"x"}, {}, &error));
  EXPECT_EQ(error, ENOENT);
  WriteFile(folder_.Host("plain"), "#!/bin/sh\n", 0644);
  EXPECT_FALSE(win::SpawnProcess(folder_.Host("plain"), {"plain"}, {}, &error));
  EXPECT_EQ(error, EACCES);
  EXPECT_FALSE(win::SpawnProcess("/bin/true", {"true"}, folder_.Host("missing-folder"), &error));
}

// Descriptors opened without close-on-exec (as other libraries open theirs) stay with us.
TEST_F(ProcessTest, ChildGetsOnlyTheStandardStreams) {
  WriteFile(folder_.Host("package.bin"), "data");
  // A file, a listening socket and a pipe are opened without close-on-exec, to check that none of
  // them reaches the child.
  const int file = ::open(folder_.Host("package.bin").c_str(), O_RDWR);
  ASSERT_GE(file, 0);
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The zeroed port lets the system choose a free one.
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, 1), 0);
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);

  auto info = Start(L"sleep", L"30");
  ASSERT_TRUE(started_);
  ASSERT_TRUE(info.process.Valid());
  // The program's loader opens its libraries for a moment after the start: the listing is
  // read until it settles on the standard streams (inherited descriptors would stay).
  const fs::path fd_folder = "/proc/" + std::to_string(info.process.Pid()) + "/fd";
  std::set<std::string> descriptors;
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  do {
    // The first pass runs at once and later passes wait 5 ms; the loop ends once only 0, 1 and 2
    // remain or after 60 s.
    if (!descriptors.empty()) std::this_thread::sleep_for(5ms);
    descriptors.clear();
    for (const auto& entry : fs::directory_iterator(fd_folder)) descriptors.insert(entry.path().filename().string());
  } while (descriptors != std::set<std::string>{"0", "1", "2"} && std::chrono::steady_clock::now() < deadline);
  // The child is ended and reaped before the descriptors are closed and the result is checked.
  info.process.Terminate();
  info.process.Wait();
  for (int fd : {file, listener, pipe_ends[0], pipe_ends[1]}) ::close(fd);
  EXPECT_EQ(descriptors, (std::set<std::string>{"0", "1", "2"}));
}

}  // namespace
