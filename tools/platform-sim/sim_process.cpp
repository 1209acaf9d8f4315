/*
 * Runs the simulator as a child process and talks to it. Start spawns the child with pipes on its
 * stdin and stdout and waits for its ready line, which carries the admin URL and the settings
 * file. The script and request methods then send HTTP requests to that admin URL, and recorded
 * requests come back as JSON lines. Stop sends SIGTERM, reaps the child and closes the pipes.
 */
#include "tools/platform-sim/sim_process.h"

#include <fcntl.h>
#include <httplib.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <sstream>

#include "tools/platform-sim/service_table.h"
#include "tools/platform-sim/wire_format.h"
#include "webservices/reply_reader.h"

extern char** environ;

namespace platform_sim {
namespace {

// Resetting to -1 means a second call, or Stop after a failed Start, never closes the same
// descriptor number twice.
void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

std::filesystem::path SimProcess::DefaultExecutable() { return PLATFORM_SIM_EXECUTABLE; }

SimProcess::~SimProcess() { Stop(); }

bool SimProcess::Start(const SimProcessOptions& options) {
  // Stopping first means a second Start replaces a running child instead of leaving it behind.
  Stop();
  int input[2];
  int output[2];
  // O_CLOEXEC keeps these pipe ends out of other spawned programs. The dup2 file actions still
  // place the child's ends on its stdin and stdout, because the duplicated descriptors do not
  // carry the flag.
  if (::pipe2(input, O_CLOEXEC) != 0) return false;
  if (::pipe2(output, O_CLOEXEC) != 0) {
    ::close(input[0]);
    ::close(input[1]);
    return false;
  }
  const std::string executable =
      (options.executable.empty() ? DefaultExecutable() : options.executable).string();
  std::vector<std::string> arguments = {executable, "--watch-stdin"};
  if (!options.settings_file.empty()) {
    arguments.push_back("--settings-file");
    arguments.push_back(options.settings_file.string());
  }
  if (options.tls) arguments.push_back("--tls");
  arguments.insert(arguments.end(), options.extra_arguments.begin(), options.extra_arguments.end());
  std::vector<char*> argv;
  // argv points into the strings of arguments, which must stay alive through posix_spawn. Nothing
  // is added to the vector after this, so the pointers stay valid.
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, executable.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(input[0]);
  ::close(output[1]);
  stdin_pipe_ = input[1];
  stdout_pipe_ = output[0];
  if (spawned != 0) {
    CloseFd(stdin_pipe_);
    CloseFd(stdout_pipe_);
    return false;
  }
  pid_ = pid;
  // When the ready line is missing or malformed, the child is stopped and Start returns false.
  if (!ReadReadyLine(options.ready_timeout)) {
    Stop();
    return false;
  }
  return true;
}

bool SimProcess::ReadReadyLine(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::string line;
  // Reads until a newline arrives. The time left is recomputed each round, so timeout bounds the
  // whole wait, not each poll.
  while (line.find('\n') == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd ready{stdout_pipe_, POLLIN, 0};
    const int polled = ::poll(&ready, 1, static_cast<int>(left.count()));
    // When a signal interrupts poll, it is tried again with the time that is left.
    if (polled < 0 && errno == EINTR) continue;
    if (polled <= 0) return false;
    char buffer[512];
    const ssize_t got = ::read(stdout_pipe_, buffer, sizeof buffer);
    if (got <= 0) return false;  // the program ended
    line.append(buffer, static_cast<std::size_t>(got));
  }
  // Any bytes after the first newline are dropped.
  line.erase(line.find('\n'));
  constexpr std::string_view kReady = "platform-sim ready admin=";
  constexpr std::string_view kSettings = " settings=";
  // A line "platform-sim ready admin=A settings=F" gives admin_url_ "A" and settings_file_ "F";
  // the settings file runs to the end of the line.
  if (line.rfind(kReady, 0) != 0) return false;
  const std::size_t settings_at = line.find(kSettings);
  if (settings_at == std::string::npos) return false;
  admin_url_ = line.substr(kReady.size(), settings_at - kReady.size());
  settings_file_ = line.substr(settings_at + kSettings.size());
  return true;
}

int SimProcess::Stop() {
  int result = -1;
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    // The exit code is returned only for a normal exit; when the child died from a signal, or no
    // child was running, the result stays -1.
    if (WIFEXITED(status)) result = WEXITSTATUS(status);
  }
  pid_ = -1;
  CloseFd(stdin_pipe_);
  CloseFd(stdout_pipe_);
  // With admin_url_ cleared, the admin calls return false or nullopt until the next Start.
  admin_url_.clear();
  return result;
}

bool SimProcess::Script(std::string_view setting, const ScriptedReply& reply) {
  const std::optional<Route> route = RouteForSetting(setting);
  return route && Script(*route, reply);
}

bool SimProcess::Script(const Route& route, const ScriptedReply& reply) {
  return PostScript(ToJsonLine(ScriptToJson(route, reply)));
}

bool SimProcess::PostScript(const std::string& json) {
  if (admin_url_.empty()) return false;
  // Each call opens a new client on the admin URL, and only status 200 counts as success.
  httplib::Client client(admin_url_);
  const httplib::Result result = client.Post("/scripts", json, "application/json");
  return result && result->status == 200;
}

bool SimProcess::ClearScripts() {
  if (admin_url_.empty()) return false;
  httplib::Client client(admin_url_);
  const httplib::Result result = client.Delete("/scripts");
  return result && result->status == 200;
}

std::optional<std::vector<RecordedRequest>> SimProcess::Requests() {
  if (admin_url_.empty()) return std::nullopt;
  httplib::Client client(admin_url_);
  const httplib::Result result = client.Get("/requests");
  if (!result || result->status != 200) return std::nullopt;
  std::vector<RecordedRequest> requests;
  std::istringstream lines(result->body);
  // One JSON object per line. Any line that fails to parse or to convert makes the whole result
  // nullopt rather than a partial list; an empty body gives an empty vector.
  for (std::string line; std::getline(lines, line);) {
    Json::Value value;
    if (!webservices::ParseReply(line, value)) return std::nullopt;
    std::optional<RecordedRequest> request = RecordFromJson(value);
    if (!request) return std::nullopt;
    requests.push_back(std::move(*request));
  }
  return requests;
}

bool SimProcess::ClearRequests() {
  if (admin_url_.empty()) return false;
  httplib::Client client(admin_url_);
  const httplib::Result result = client.Delete("/requests");
  return result && result->status == 200;
}

}  // namespace platform_sim
