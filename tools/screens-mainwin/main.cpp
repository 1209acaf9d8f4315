// The running Parvolo program's main window as a person sees it: the program is started
// against the platform simulator (demo games and users) on the display that `make
// screenshots` gives, driven with real X input (xdotool) and photographed (import).
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fcntl.h>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "foundation/app_folders.h"
#include "foundation/setting_store.h"
#include "foundation/text_conversions.h"
#include "platform/win/private_profile.h"
#include "tools/platform-sim/account_users.h"
#include "tools/platform-sim/demo_catalogue.h"
#include "tools/platform-sim/simulator.h"
#include "webservices/account_requests.h"
#include "webservices/service_endpoints.h"

// Passed to posix_spawn so child programs inherit the variables main sets with setenv.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Set once by main; Report adds to failures, which main returns as the exit code.
fs::path output;
int failures = 0;

// Runs a program (searched in PATH) and waits; its standard output in `out`.
int Run(const std::vector<std::string>& argv, std::string* out = nullptr) {
  // The child's standard output goes into a pipe. The parent reads it to end of file before
  // waitpid, so a child that writes a lot cannot stall on a full pipe.
  int pipe_ends[2] = {-1, -1};
  if (pipe(pipe_ends) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
  std::vector<char*> args;
  // posix_spawnp takes non-const char pointers, so args points into this copy, which must outlive
  // the spawn.
  std::vector<std::string> copy = argv;
  for (std::string& text : copy) args.push_back(text.data());
  args.push_back(nullptr);
  pid_t pid = 0;
  const int started = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent closes its write end so the read loop sees end of file once the child closes its
  // side.
  close(pipe_ends[1]);
  std::string text;
  char buffer[512];
  // The read is skipped when the spawn failed. The result is -1 when the pipe or spawn fails or
  // the child does not exit normally.
  ssize_t got = 0;
  while (started == 0 && (got = read(pipe_ends[0], buffer, sizeof buffer)) > 0) text.append(buffer, got);
  close(pipe_ends[0]);
  if (started != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  if (out != nullptr) *out = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::optional<unsigned long> FindWindow(const std::string& class_name, std::chrono::seconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < end) {
    std::string out;
    // The class name is anchored with ^ and $ for an exact match. When several windows match,
    // stoul parses only the first id, stopping at the newline. It polls every 200 ms until the
    // timeout, then gives nullopt; it always tries at least once.
    if (Run({"xdotool", "search", "--onlyvisible", "--class", "^" + class_name + "$"}, &out) == 0 && !out.empty())
      return std::stoul(out);
    std::this_thread::sleep_for(200ms);
  }
  return std::nullopt;
}

// Waits until no visible window of the class is left.
void WaitGone(const std::string& class_name, std::chrono::seconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  std::string out;
  // Stops as soon as a search fails or prints nothing, or the timeout passes; the caller is not
  // told which.
  while (std::chrono::steady_clock::now() < end &&
         Run({"xdotool", "search", "--onlyvisible", "--class", "^" + class_name + "$"}, &out) == 0 && !out.empty())
    std::this_thread::sleep_for(200ms);
}

void Click(unsigned long window, int x, int y) {
  // The coordinates are relative to the given window, not to the screen.
  Run({"xdotool", "mousemove", "--window", std::to_string(window), std::to_string(x), std::to_string(y), "click", "1"});
}

void Report(bool ok, const fs::path& png) {
  std::printf("%s %s\n", ok ? "wrote" : "FAILED", png.c_str());
  std::fflush(stdout);
  if (!ok) ++failures;
}

void Photograph(unsigned long window, const std::string& name, std::chrono::milliseconds settle = 2500ms) {
  // The pause lets the window finish drawing. Success needs import to exit with 0 and the file to
  // exist.
  std::this_thread::sleep_for(settle);
  const fs::path png = output / (name + ".png");
  Report(Run({"import", "-window", std::to_string(window), png.string()}) == 0 && fs::exists(png), png);
}

// The screen around the main window (the menu is a window of its own at its edge).
void PhotographScreen(unsigned long window, const std::string& name) {
  std::this_thread::sleep_for(800ms);
  std::string out;
  int x = 0, y = 0;
  // Reads the X= and Y= lines of the --shell output. If the geometry query fails, x and y stay 0.
  if (Run({"xdotool", "getwindowgeometry", "--shell", std::to_string(window)}, &out) == 0)
    std::sscanf(out.c_str() + out.find("X="), "X=%d\nY=%d", &x, &y);
  // The crop is 1120x710, starting 5 pixels above and left of the window and clamped at 0; for a
  // window at X=100, Y=40 it is "1120x710+95+35".
  const std::string crop = "1120x710+" + std::to_string(std::max(0, x - 5)) + "+" + std::to_string(std::max(0, y - 5));
  const fs::path png = output / (name + ".png");
  Report(Run({"import", "-window", "root", "-crop", crop, png.string()}) == 0 && fs::exists(png), png);
}

// Runs the program for the lifetime of one object. PARVOLO_ROOT must be set before construction,
// because the log path is built from it.
class Parvolo {
 public:
  Parvolo() {
    const std::string program = PARVOLO_PROGRAM;
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string log = (fs::path(getenv("PARVOLO_ROOT")) / "parvolo.out").string();
    // The program's stdout, with stderr duplicated onto it, is appended to parvolo.out in the root
    // folder.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    // posix_spawn does no PATH search, so PARVOLO_PROGRAM must be a path. On failure pid_ stays -1
    // and the destructor does nothing.
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Parvolo() {
    if (pid_ <= 0) return;
    // Sends SIGTERM, then polls every 100 ms for up to 300 tries (30 s) before SIGKILL and a
    // blocking wait.
    kill(pid_, SIGTERM);
    for (int i = 0; i < 300; ++i) {
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) return;
      std::this_thread::sleep_for(100ms);
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }

 private:
  pid_t pid_ = -1;
};

// Centres of the tab options in the main window's skin, with the picture names.
struct Tab {
  int x, y;
  const char* name;
};
// All tabs share y = 74 and sit 96 pixels apart, in main-window coordinates for Click.
constexpr Tab kTabs[5] = {{148, 74, "my-games"}, {244, 74, "game-library"}, {340, 74, "news"},
                          {436, 74, "shop"},     {532, 74, "topics"}};

void PhotographTabs(unsigned long window, const std::string& prefix) {
  // Photographs the game library first and "my-games" last, then clicks the game-library tab again
  // so the window ends on it.
  for (const Tab& tab : {kTabs[1], kTabs[2], kTabs[3], kTabs[4], kTabs[0]}) {
    Click(window, tab.x, tab.y);
    Photograph(window, prefix + tab.name);
  }
  Click(window, kTabs[1].x, kTabs[1].y);
}

void SaveAutoLogin() {
  foundation::AccountSetting account;
  account.userName = L"demo@parvolo.test";
  // The saved password is the wide-string form of the MD5 hex digest, not the plain text.
  account.passWord = foundation::Utf8ToWide(webservices::Md5Hex("parvolo123"));
  account.isRemeberMe = true;
  account.isAutoLogin = true;
  foundation::SettingStore::Instance().SaveAccount(account);
}

// Runs between the second and third launch, so only the last stage starts with it.
void ChooseTraditional() {
  // The language library's own section of the program's setting.ini.
  win::WritePrivateProfileString(L"language", L"languageSource", L"trad",
                                 (foundation::GetUserDataFolder() + L"\\setting.ini").c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
    return 2;
  }
  output = fs::absolute(argv[1]);
  fs::create_directories(output);
  if (getenv("DISPLAY") == nullptr) {
    std::fprintf(stderr, "%s: no display (run it under xvfb-run)\n", argv[0]);
    return 2;
  }
  // A folder per process id. remove_all clears anything left from an earlier run with the same id,
  // and the XDG variables keep the program's data and config inside it.
  const fs::path root = fs::temp_directory_path() / ("parvolo-screens-mainwin-" + std::to_string(getpid()));
  fs::remove_all(root);
  fs::create_directories(root);
  setenv("PARVOLO_ROOT", root.c_str(), 1);
  setenv("XDG_RUNTIME_DIR", root.c_str(), 1);
  setenv("XDG_DATA_HOME", (root / "xdg-data").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (root / "xdg-config").c_str(), 1);

  platform_sim::Simulator sim;
  platform_sim::SimulatorOptions options;
  options.settings_file = webservices::DefaultServiceEndpointsPath();
  // The simulator must be serving, with accounts and games published, before any program launch.
  if (!sim.Start(options)) {
    std::fprintf(stderr, "screens-mainwin: the simulator did not start\n");
    return 1;
  }
  platform_sim::PublishDemoAccounts(sim);
  platform_sim::DemoCatalogue demo(root / "platform-sim" / "demo", {PARVOLO_DEMO_SETUP, PARVOLO_DEMO_GAME, PARVOLO_DEMO_ART});
  std::vector<platform_sim::DemoGame> games = platform_sim::StandardDemoGames();
  for (const platform_sim::DemoGame& game : platform_sim::InstallerDemoGames()) games.push_back(game);
  for (const platform_sim::DemoGame& game : platform_sim::CloudSaveDemoGames()) games.push_back(game);
  if (!demo.Publish(sim, games)) {
    std::fprintf(stderr, "screens-mainwin: %s\n", demo.error().c_str());
    return 1;
  }

  // Signed out: every tab, the option menu, the About window.
  {
    // Each block's Parvolo is destroyed at its closing brace, stopping the program before the next
    // stage changes the saved settings.
    Parvolo parvolo;
    const auto window = FindWindow("VantoParvoloUIMainFrame", 120s);
    if (!window) {
      std::fprintf(stderr, "screens-mainwin: the main window did not appear\n");
      return 1;
    }
    PhotographTabs(*window, "signed-out-");
    // The menu this click opens is its own UIMenuWnd window, so it is found by class and
    // photographed from the root screen.
    Click(*window, 966, 20);
    if (FindWindow("UIMenuWnd", 10s)) {
      PhotographScreen(*window, "option-menu");
      Click(*FindWindow("UIMenuWnd", 1s), 45, 87);  // "关于"
      if (const auto about = FindWindow("AboutWnd", 10s)) {
        Photograph(*about, "about", 2000ms);
        // Escape closes the About window before the program is stopped.
        Run({"xdotool", "key", "--window", std::to_string(*about), "Escape"});
      } else {
        // Missing pictures are reported as failures so they count toward the exit code.
        Report(false, output / "about.png");
      }
    } else {
      Report(false, output / "option-menu.png");
    }
  }
  // Signed in as the demo user (the saved account signs in by itself).
  SaveAutoLogin();
  {
    Parvolo parvolo;
    const auto window = FindWindow("VantoParvoloUIMainFrame", 120s);
    // The login window opens by itself, signs in and closes; the header follows.
    if (FindWindow("LoginFrameWnd", 20s)) WaitGone("LoginFrameWnd", 30s);
    // Waits up to 20 s for the login window and then up to 30 s for it to close; if it never
    // appears, the tabs are photographed anyway.
    if (window) PhotographTabs(*window, "signed-in-");
    else Report(false, output / "signed-in-game-library.png");
  }
  // Traditional Chinese.
  ChooseTraditional();
  {
    Parvolo parvolo;
    const auto window = FindWindow("VantoParvoloUIMainFrame", 120s);
    if (window) Photograph(*window, "traditional-game-library");
    else Report(false, output / "traditional-game-library.png");
  }
  sim.Stop();
  fs::remove_all(root);
  // Gives the number of failed pictures; setup errors exit earlier with 1 or 2.
  return failures;
}
