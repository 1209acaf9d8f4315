/*
 * Exercises windows of published classes that are reached from other processes through a socket
 * file in a per-user run folder. FindWindowW, SendMessageW, SendMessageTimeoutW, PostMessageW and
 * ShowWindow reach a window in a helper process that Peer starts and waits for until it prints
 * "ready". SocketsOf lists one process's socket files for a class, and Fnv1a recomputes the hash
 * the peer returns for WM_COPYDATA. The tests cover data crossing, message filters, run-folder
 * trust, showing, closing, stale sockets of killed peers, hung peers, sends back into the sender,
 * and how socket names and folders are derived.
 */
#include "platform/win/remote_window.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <thread>

#include "platform/win/message_queue.h"
#include "platform/win/named_mutex.h"
#include "platform/win/window_manager.h"
#include "platform/win/window_registry.h"
#include "tests/platform/win/window_test_support.h"
#include "tests/support/log_capture.h"

// Passed to posix_spawn so the peer inherits this process's environment, including the run-folder
// variables.
extern char** environ;

namespace {

using namespace win;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The helper program, running a published window until it is closed or killed.
class Peer {
 public:
  // `refused`: a message number the peer's window refuses from other processes.
  explicit Peer(const std::string& class_name, const std::string& title = "",
                const std::string& refused = "") {
    int fds[2];
    // O_CLOEXEC keeps both pipe ends out of the child; it gets only the write end that is
    // duplicated onto its stdout.
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    std::string program = PARVOLO_WINDOW_PEER;
    std::vector<char*> argv = {program.data(), const_cast<char*>(class_name.c_str()),
                               const_cast<char*>(title.c_str())};
    // The refused message number is an optional third argument, sent only when given.
    if (!refused.empty()) argv.push_back(const_cast<char*>(refused.c_str()));
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
      // On a failed spawn pid_ stays 0, so the read loop is skipped and ready() is false.
      pid_ = 0;
    }
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    std::string line;
    pollfd wait_for{fds[0], POLLIN, 0};
    const auto deadline = Clock::now() + 60s;
    // Reads in 100 ms polls until a newline arrives, the pipe closes, or 60 s pass.
    while (pid_ > 0 && line.find('\n') == std::string::npos && Clock::now() < deadline) {
      if (::poll(&wait_for, 1, 100) <= 0) continue;
      char buffer[64];
      const ssize_t got = ::read(fds[0], buffer, sizeof(buffer));
      if (got <= 0) break;
      line.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fds[0]);
    // Only the exact first line "ready" with its newline counts; any other output leaves the peer
    // not ready.
    ready_ = line == "ready\n";
  }
  ~Peer() { Kill(); }
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;

  bool ready() const { return ready_; }
  pid_t pid() const { return pid_; }

  void Kill() {
    // pid_ is 0 after a kill or a reaped exit, so a second call does nothing.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = 0;
  }

  // The exit code, or nothing when it still runs after `limit`.
  std::optional<int> WaitForExit(std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    while (pid_ > 0) {
      int status = 0;
      // WNOHANG checks without blocking, every 5 ms, until the deadline.
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = 0;
        // A peer ended by a signal reports -1 instead of an exit code.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      if (Clock::now() >= deadline) return std::nullopt;
      std::this_thread::sleep_for(5ms);
    }
    return std::nullopt;
  }

 private:
  pid_t pid_ = 0;
  bool ready_ = false;
};

// The sockets of the class published by process `pid` (earlier runs in this folder may
// have left sockets of killed peers).
std::vector<std::string> SocketsOf(const std::wstring& class_name, pid_t pid) {
  std::vector<std::string> found;
  // E.g. class L"PrivatePeer" and pid 1234 give the prefix "privatepeer.1234.", so sockets of
  // other pids are not counted.
  const std::string prefix =
      detail::SocketStem(class_name) + "." + std::to_string(pid) + ".";
  for (const auto& entry : std::filesystem::directory_iterator(detail::WindowSocketFolder())) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(prefix)) found.push_back(entry.path().string());
  }
  return found;
}

std::uint64_t Fnv1a(const std::string& bytes) {
  std::uint64_t hash = 14695981039346656037ull;
  // 64-bit FNV-1a: each byte is XORed in and then multiplied by the FNV prime, matching what the
  // peer sends back for WM_COPYDATA.
  for (unsigned char c : bytes) hash = (hash ^ c) * 1099511628211ull;
  return hash;
}

TEST(RemoteWindow, FoundByClassAndReachedWithCopyDataAndIntegers) {
  Peer peer("ParvoloPeerFrame", "Peer Title");
  ASSERT_TRUE(peer.ready());
  // The class name matches without regard to case, and so does the title.
  HWND hwnd = FindWindowW(L"parvolopeerframe", nullptr);
  ASSERT_NE(hwnd, nullptr);
  EXPECT_EQ(FindWindowW(L"ParvoloPeerFrame", L"peer title"), hwnd);
  EXPECT_EQ(FindWindowW(L"ParvoloPeerFrame", L"Other Title"), nullptr);
  EXPECT_TRUE(IsWindow(hwnd));
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  EXPECT_EQ(pid, static_cast<DWORD>(peer.pid()));

  // The forwarded command line: UTF-16 text with its terminator, 30 s, abort if hung.
  const std::u16string command = u"-rungame 42";
  // "-rungame 42" is 11 UTF-16 units plus the terminator: 24 bytes.
  const std::string bytes(reinterpret_cast<const char*>(command.c_str()),
                          (command.size() + 1) * 2);
  COPYDATASTRUCT copy{0, static_cast<DWORD>(bytes.size()), bytes.data()};
  LRESULT result = 0;
  EXPECT_EQ(SendMessageTimeoutW(hwnd, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy),
                                SMTO_ABORTIFHUNG, 30000, &result),
            1);
  EXPECT_EQ(static_cast<std::uint64_t>(result), Fnv1a(bytes));

  const std::string big(1 << 20, 'x');
  // A 1 MiB payload crosses whole; the reply is its hash XORed with dwData, which shows that
  // dwData crosses too.
  copy = COPYDATASTRUCT{0x87DC, static_cast<DWORD>(big.size()), big.data()};
  EXPECT_EQ(SendMessageW(hwnd, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy)),
            static_cast<LRESULT>(Fnv1a(big) ^ 0x87DC));

  // The peer answers WM_USER + 1 with wParam + lParam: 40 + 2 = 42, and 0 + -5 = -5.
  EXPECT_EQ(SendMessageW(hwnd, WM_USER + 1, 40, 2), 42);
  EXPECT_EQ(SendMessageW(hwnd, WM_USER + 1, 0, -5), -5);

  // Messages whose parameters would be pointers do not cross; neither can WM_COPYDATA be
  // posted.
  EXPECT_EQ(SendMessageTimeoutW(hwnd, 0x000C /* WM_SETTEXT */, 0, 0x1234, SMTO_NORMAL, 1000,
                                &result),
            0);
  EXPECT_EQ(SendMessageTimeoutW(hwnd, WM_NULL, 0, 0, SMTO_NORMAL, 1000, &result), 1);
  EXPECT_FALSE(PostMessageW(hwnd, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy)));
}

// A window that refuses a message from other processes (one whose parameters it reads as
// pointers) never sees it from them; its other messages still pass.
TEST(RemoteWindow, ARefusedMessageDoesNotReachThePeer) {
  // The refused message number is passed to the peer as decimal text.
  Peer peer("ParvoloFilteredFrame", "", std::to_string(WM_USER + 1));
  ASSERT_TRUE(peer.ready());
  HWND hwnd = FindWindowW(L"ParvoloFilteredFrame", nullptr);
  ASSERT_NE(hwnd, nullptr);
  LRESULT result = 7;
  // The refused send fails with 0, and the refused post returns false.
  EXPECT_EQ(SendMessageTimeoutW(hwnd, WM_USER + 1, 40, 2, SMTO_NORMAL, 1000, &result), 0);
  EXPECT_FALSE(PostMessageW(hwnd, WM_USER + 1, 40, 2));
  EXPECT_EQ(SendMessageTimeoutW(hwnd, WM_USER + 2, 0, 0, SMTO_NORMAL, 1000, &result), 1);
  EXPECT_EQ(SendMessageW(hwnd, WM_NULL, 0, 0), 0);
}

TEST(WindowMessageFilter, OnlyWindowsOfThisProcessAndKnownActions) {
  WNDCLASSW wc;
  // Only the procedure and the class name are set before RegisterClassW.
  wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcW(h, m, w, l); };
  wc.lpszClassName = L"ParvoloFilterLocal";
  ASSERT_NE(RegisterClassW(wc), 0);
  const HWND hwnd = CreateWindowExW(0, L"ParvoloFilterLocal", L"", 0);
  ASSERT_NE(hwnd, nullptr);
  EXPECT_TRUE(ChangeWindowMessageFilterEx(hwnd, WM_USER + 1, MSGFLT_DISALLOW, nullptr));
  // A message this process disallowed is reported as not taken from other processes; other message
  // numbers still are.
  EXPECT_FALSE(detail::WindowTakesFromOtherProcesses(hwnd, WM_USER + 1));
  EXPECT_TRUE(detail::WindowTakesFromOtherProcesses(hwnd, WM_USER + 2));
  EXPECT_TRUE(ChangeWindowMessageFilterEx(hwnd, WM_USER + 1, MSGFLT_ALLOW, nullptr));
  EXPECT_TRUE(detail::WindowTakesFromOtherProcesses(hwnd, WM_USER + 1));
  EXPECT_TRUE(ChangeWindowMessageFilterEx(hwnd, WM_USER + 3, MSGFLT_DISALLOW, nullptr));
  // MSGFLT_RESET clears every earlier disallow, so WM_USER + 3 is taken again.
  EXPECT_TRUE(ChangeWindowMessageFilterEx(hwnd, 0, MSGFLT_RESET, nullptr));
  EXPECT_TRUE(detail::WindowTakesFromOtherProcesses(hwnd, WM_USER + 3));
  // An unknown action, 9, is refused, and so is a handle that is not a window of this process.
  EXPECT_FALSE(ChangeWindowMessageFilterEx(hwnd, WM_USER + 1, 9, nullptr));
  EXPECT_FALSE(ChangeWindowMessageFilterEx(reinterpret_cast<HWND>(0x7777), WM_USER, MSGFLT_DISALLOW, nullptr));
  DestroyWindow(hwnd);
  UnregisterClassW(L"ParvoloFilterLocal");
}

TEST(RemoteWindow, SocketIsPrivateToTheUser) {
  Peer peer("PrivatePeer");
  ASSERT_TRUE(peer.ready());
  const auto sockets = SocketsOf(L"PrivatePeer", peer.pid());
  ASSERT_EQ(sockets.size(), 1u);
  struct stat info {};
  ASSERT_EQ(::stat(sockets[0].c_str(), &info), 0);
  EXPECT_TRUE(S_ISSOCK(info.st_mode));
  // The socket is readable and writable only by its owner (0600), and its folder is open only to
  // the owner (0700).
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(detail::WindowSocketFolder().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

// A run folder that is not the user's private one is not trusted: no window socket is made
// or looked for in it, no named object is opened there, and each refusal is logged; once it
// is private again, a peer is found and reached as ever.
TEST(RemoteWindow, ARunFolderOpenToOthersIsRefusedAndAPrivateOneServes) {
  namespace fs = std::filesystem;
  // folder is the socket folder that WindowSocketFolder derives from XDG_RUNTIME_DIR, with base
  // standing in as that variable.
  const std::string runtime = std::getenv("XDG_RUNTIME_DIR");
  const fs::path base = fs::path(runtime) / "shared-run";
  const fs::path folder = base / "parvolo";
  const fs::path elsewhere = base / "elsewhere";
  fs::create_directories(elsewhere);
  // elsewhere is a private 0700 folder, used as the target of the symbolic-link case.
  fs::permissions(elsewhere, fs::perms::owner_all, fs::perm_options::replace);
  struct RuntimeFolder {
    // Points XDG_RUNTIME_DIR at base for this test and puts the old value back when the scope
    // ends, even after a failed ASSERT.
    explicit RuntimeFolder(const std::string& folder, const std::string& old) : old_(old) {
      ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    }
    ~RuntimeFolder() { ::setenv("XDG_RUNTIME_DIR", old_.c_str(), 1); }
    std::string old_;
  } runtime_folder(base.string(), runtime);
  // Each case makes folder untrusted in its own way; cause is the text expected in the first
  // logged refusal.
  const struct {
    const char* name;
    std::function<void()> make;
    const char* cause;
  } cases[] = {
      {"mode 0777", [&] { fs::create_directory(folder); ::chmod(folder.c_str(), 0777); }, "mode is 0777"},
      {"mode 0750", [&] { fs::create_directory(folder); ::chmod(folder.c_str(), 0750); }, "mode is 0750"},
      {"mode 0701", [&] { fs::create_directory(folder); ::chmod(folder.c_str(), 0701); }, "mode is 0701"},
      {"a link to a private folder", [&] { fs::create_directory_symlink(elsewhere, folder); }, "not a folder"},
      {"a file", [&] { std::ofstream(folder) << "x"; }, "not a folder"},
      {"another user's", [&] {
         fs::create_directory(folder);
         ::chmod(folder.c_str(), 0700);
         // Only root can hand the folder to uid 65534; for anyone else cause is null and the case
         // is skipped below.
         if (::geteuid() == 0) {
           EXPECT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
         }
       }, ::geteuid() == 0 ? "belongs to user 65534" : nullptr},
  };
  for (const auto& c : cases) {
    if (c.cause == nullptr) {  // only root can give a folder away
      std::printf("[  SKIPPED ] the case \"%s\" needs root to give a folder away\n", c.name);
      continue;
    }
    SCOPED_TRACE(c.name);
    // Clears what the previous case made before building this one.
    fs::remove_all(folder);
    c.make();
    // symlink_status reads the link or file itself, not its target, so any change to what the case
    // made would show.
    const auto before = fs::symlink_status(folder).permissions();
    test_support::LogCapture log;
    // An empty folder path is the refusal; the mutex, the window and the lookup that follow must
    // each be refused in turn.
    EXPECT_EQ(detail::WindowSocketFolder(), "");
    EXPECT_FALSE(NamedMutex(L"RefusedRunFolder").valid());
    {
      win_test::ScopedClass cls(L"RefusedRunFolderWindow", DefWindowProcW, CS_PUBLISHED);
      DestroyWindow(CreateWindowExW(0, L"RefusedRunFolderWindow", L"", 0));
    }
    EXPECT_EQ(FindWindowW(L"SomeoneElsesWindow", nullptr), nullptr);
    EXPECT_EQ(fs::symlink_status(folder).permissions(), before);  // left as it was
    // For the link and file cases, the private target elsewhere is checked instead, and it must
    // also stay empty.
    EXPECT_EQ(fs::directory_iterator(fs::is_directory(fs::symlink_status(folder)) ? folder : elsewhere),
              fs::directory_iterator());  // nothing made in it
    const auto lines = log.LinesWith(folder.string() + " is not trusted for local channels");
    // At least two refusals must name the folder, and the first must give this case's cause.
    ASSERT_GE(lines.size(), 2u) << log.Text();
    EXPECT_NE(lines.front().find(c.cause), std::string::npos) << lines.front();
  }

  fs::remove_all(folder);
  // Once folder is a real 0700 folder again, a peer publishes there and is found as usual.
  fs::create_directory(folder);
  ::chmod(folder.c_str(), 0700);
  {
    Peer peer("TrustedFolderPeer", "in a private folder");
    ASSERT_TRUE(peer.ready());
    const HWND hwnd = FindWindowW(L"TrustedFolderPeer", nullptr);
    ASSERT_NE(hwnd, nullptr);
    EXPECT_TRUE(IsWindow(hwnd));
    EXPECT_EQ(SocketsOf(L"TrustedFolderPeer", peer.pid()).size(), 1u);
  }
}

TEST(RemoteWindow, ShowAndForegroundReachThePeer) {
  Peer peer("ShownPeer");
  ASSERT_TRUE(peer.ready());
  HWND hwnd = FindWindowW(L"ShownPeer", nullptr);
  ASSERT_NE(hwnd, nullptr);
  // The peer's answer to WM_SHOWWINDOW is 0.
  EXPECT_EQ(SendMessageW(hwnd, WM_SHOWWINDOW, 1, 0), 0);
  // ShowWindow returns the earlier visibility: false while hidden, then true once the first call
  // has shown it.
  EXPECT_FALSE(ShowWindow(hwnd, SW_SHOW)) << "it was hidden";
  EXPECT_TRUE(ShowWindow(hwnd, SW_HIDE));
  EXPECT_TRUE(SetForegroundWindow(hwnd));
  const auto deadline = Clock::now() + 60s;
  LRESULT seen = 0;
  // Polls every 5 ms, for at most 60 s, until the peer answers WM_USER + 5 with 7.
  while ((seen = SendMessageW(hwnd, WM_USER + 5, 0, 0)) != 7 && Clock::now() < deadline) {
    std::this_thread::sleep_for(5ms);
  }
  EXPECT_EQ(seen, 7);
}

TEST(RemoteWindow, PostedCloseEndsThePeerAndItsSocket) {
  Peer peer("ClosingPeer");
  ASSERT_TRUE(peer.ready());
  HWND hwnd = FindWindowW(L"ClosingPeer", nullptr);
  ASSERT_NE(hwnd, nullptr);
  const pid_t pid = peer.pid();
  EXPECT_TRUE(PostMessageW(hwnd, WM_CLOSE, 0, 0));
  // WM_CLOSE ends the peer with exit code 0, and its socket goes with it.
  EXPECT_EQ(peer.WaitForExit(60s), 0);
  EXPECT_TRUE(SocketsOf(L"ClosingPeer", pid).empty());
  EXPECT_FALSE(IsWindow(hwnd));
  // The dead handle makes sends return 0 and posts fail, and the class is no longer found.
  EXPECT_EQ(SendMessageW(hwnd, WM_USER + 1, 1, 1), 0);
  EXPECT_FALSE(PostMessageW(hwnd, WM_USER, 0, 0));
  EXPECT_EQ(FindWindowW(L"ClosingPeer", nullptr), nullptr);
}

TEST(RemoteWindow, StaleSocketOfAKilledPeerIsRemovedAndSkipped) {
  Peer dead("StalePeer", "dead");
  ASSERT_TRUE(dead.ready());
  const pid_t dead_pid = dead.pid();
  // SIGKILL gives the peer no chance to remove its socket, so one stale socket is left.
  dead.Kill();
  ASSERT_EQ(SocketsOf(L"StalePeer", dead_pid).size(), 1u);
  // The lookup finds no live window, and it removes the stale socket it tried.
  EXPECT_EQ(FindWindowW(L"StalePeer", nullptr), nullptr);
  EXPECT_TRUE(SocketsOf(L"StalePeer", dead_pid).empty());

  Peer killed_later("StalePeer", "second");
  ASSERT_TRUE(killed_later.ready());
  HWND hwnd = FindWindowW(L"StalePeer", nullptr);
  ASSERT_NE(hwnd, nullptr);
  const pid_t killed_pid = killed_later.pid();
  killed_later.Kill();
  Peer alive("StalePeer", "alive");
  ASSERT_TRUE(alive.ready());
  // The handle of the killed peer stays dead even though a new peer of the same class is now
  // running.
  EXPECT_EQ(SendMessageW(hwnd, WM_USER + 1, 1, 1), 0) << "the killed peer's handle is dead";
  HWND live = FindWindowW(L"StalePeer", nullptr);
  ASSERT_NE(live, nullptr);
  EXPECT_NE(live, hwnd);
  // The live peer answers 1 + 1 = 2, and the killed peer's socket has been cleared on the way.
  EXPECT_EQ(SendMessageW(live, WM_USER + 1, 1, 1), 2);
  EXPECT_TRUE(SocketsOf(L"StalePeer", killed_pid).empty());
  EXPECT_EQ(SocketsOf(L"StalePeer", alive.pid()).size(), 1u);
}

TEST(RemoteWindow, HungPeerIsAbandonedAfterTheTimeOut) {
  Peer peer("HangingPeer");
  ASSERT_TRUE(peer.ready());
  HWND hwnd = FindWindowW(L"HangingPeer", nullptr);
  ASSERT_NE(hwnd, nullptr);
  // Per the peer's protocol, this keeps it busy for 20 s once it starts on the message.
  EXPECT_TRUE(PostMessageW(hwnd, WM_USER + 2, 0, 20000));  // busy for 20 s
  // A send that reaches the peer before it starts on the posted message is answered; once
  // the peer is busy, a send that ignored its time-out would wait the 20 s and be answered.
  LRESULT result = 9;
  LRESULT sent = 1;
  auto waited = Clock::duration::zero();
  // Sends again until one times out; sends that arrive before the peer starts on the posted
  // message are still answered.
  for (const auto deadline = Clock::now() + 60s; sent != 0 && Clock::now() < deadline;) {
    // Reset before each send so that the 0 checked below can only come from the timed-out call.
    result = 9;
    const auto start = Clock::now();
    sent = SendMessageTimeoutW(hwnd, WM_USER + 1, 1, 2, SMTO_NORMAL, 300, &result);
    waited = Clock::now() - start;
  }
  EXPECT_EQ(sent, 0);
  EXPECT_EQ(result, 0);
  // 290 ms rather than 300 leaves slack for clock granularity.
  EXPECT_GE(waited, 290ms);
  EXPECT_TRUE(IsWindow(hwnd)) << "the program itself still answers";
}

TEST(RemoteWindow, PeerCanSendBackWhileTheSenderWaits) {
  win_test::ScopedClass cls(
      L"WindowPeerCaller",
      [](HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
        // Answers the peer's call back with twice its wParam.
        if (message == WM_USER + 4) return static_cast<LRESULT>(wparam) * 2;
        return DefWindowProcW(hwnd, message, wparam, lparam);
      },
      CS_PUBLISHED);
  HWND own = CreateWindowExW(0, L"WindowPeerCaller", L"", 0);
  ASSERT_NE(own, nullptr);
  Peer peer("CallingPeer");
  ASSERT_TRUE(peer.ready());
  HWND hwnd = FindWindowW(L"CallingPeer", nullptr);
  ASSERT_NE(hwnd, nullptr);
  LRESULT result = 0;
  // The 10 s time-out leaves room for the peer to call back into this process's published window
  // while this send waits.
  EXPECT_EQ(SendMessageTimeoutW(hwnd, WM_USER + 3, 5, 0, SMTO_NORMAL, 10000, &result), 1);
  EXPECT_EQ(result, 11);
  DestroyWindow(own);
  // Destroying the window removes its socket.
  EXPECT_TRUE(SocketsOf(L"WindowPeerCaller", getpid()).empty());
}

TEST(RemoteWindow, OwnPublishedWindowsAreFoundLocally) {
  win_test::ScopedClass cls(L"LocalPublished", DefWindowProcW, CS_PUBLISHED);
  HWND own = CreateWindowExW(0, L"LocalPublished", L"", 0);
  // A published top-level window gets one socket and is found in-process.
  EXPECT_EQ(SocketsOf(L"LocalPublished", getpid()).size(), 1u);
  EXPECT_EQ(FindWindowW(L"LocalPublished", nullptr), own);
  // A child window, made with own as its parent, gets no socket.
  HWND unpublished = CreateWindowExW(0, L"LocalPublished", L"", 0, own);
  EXPECT_EQ(SocketsOf(L"LocalPublished", getpid()).size(), 1u) << "child windows are not published";
  DestroyWindow(own);
  // Destroying the parent takes the child with it and removes the socket.
  EXPECT_FALSE(IsWindow(unpublished));
  EXPECT_TRUE(SocketsOf(L"LocalPublished", getpid()).empty());
}

TEST(RemoteWindowNames, SocketStemsAreCaseFoldedAndEscaped) {
  struct Case {
    std::wstring class_name;
    std::string stem;
  };
  // Names are lowercased, and '.', '/', space and the UTF-8 bytes of non-ASCII characters become
  // %XX escapes; letters, digits, '_' and '-' stay as they are.
  const Case cases[] = {
      {L"VantoParvoloUIMainFrame", "vantoparvolouimainframe"},
      {L"a.b/c d", "a%2Eb%2Fc%20d"},
      {L"主窗口", "%E4%B8%BB%E7%AA%97%E5%8F%A3"},
      {L"snake_case-1", "snake_case-1"},
  };
  for (const auto& c : cases) EXPECT_EQ(detail::SocketStem(c.class_name), c.stem);
  const std::string long_stem = detail::SocketStem(std::wstring(100, L'X'));
  // A 100-character name gives a 17-character stem that ignores case, while a 101-character name
  // gives a different one.
  EXPECT_EQ(long_stem.size(), 17u);
  EXPECT_EQ(long_stem, detail::SocketStem(std::wstring(100, L'x')));
  EXPECT_NE(long_stem, detail::SocketStem(std::wstring(101, L'x')));
}

TEST(RemoteWindowNames, FolderFollowsTheEnvironment) {
  const std::string runtime = std::getenv("XDG_RUNTIME_DIR");
  const std::string root = std::getenv("PARVOLO_ROOT");
  // The socket folder comes first from XDG_RUNTIME_DIR/parvolo, then from PARVOLO_ROOT/run (which
  // is created), then from XDG_DATA_HOME/parvolo/run; the variables are put back afterwards.
  EXPECT_EQ(detail::WindowSocketFolder(), runtime + "/parvolo");
  ::unsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(detail::WindowSocketFolder(), root + "/run");
  EXPECT_TRUE(std::filesystem::is_directory(root + "/run"));
  ::unsetenv("PARVOLO_ROOT");
  ::setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
  EXPECT_EQ(detail::WindowSocketFolder(), root + "/data/parvolo/run");
  ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  ::setenv("PARVOLO_ROOT", root.c_str(), 1);
  ::unsetenv("XDG_DATA_HOME");
}

}  // namespace
