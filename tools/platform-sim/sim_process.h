// Runs the platform-sim program as a child process and drives it through its admin
// listener: for tests that need the simulator outside their own process.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/platform-sim/recorded_request.h"
#include "tools/platform-sim/reply.h"

namespace platform_sim {

struct SimProcessOptions {
  // Empty: the platform-sim program built alongside this library.
  std::filesystem::path executable;
  // Empty: the program's default, <root>/services.json.
  std::filesystem::path settings_file;
  bool tls = false;
  // More command-line arguments for the program (e.g. "--record-file", path).
  std::vector<std::string> extra_arguments;
  std::chrono::milliseconds ready_timeout{20000};
};

class SimProcess {
 public:
  SimProcess() = default;
  ~SimProcess();
  SimProcess(const SimProcess&) = delete;
  SimProcess& operator=(const SimProcess&) = delete;

  // Starts the program and waits for its ready line; false (and nothing left running) when
  // it did not come in time.
  bool Start(const SimProcessOptions& options = {});
  // Asks the program to end (SIGTERM) and waits for it; its exit status, -1 when it was not
  // running or ended abnormally.
  int Stop();

  pid_t pid() const { return pid_; }
  const std::string& admin_url() const { return admin_url_; }
  const std::filesystem::path& settings_file() const { return settings_file_; }

  bool Script(std::string_view setting, const ScriptedReply& reply);
  bool Script(const Route& route, const ScriptedReply& reply);
  bool ClearScripts();
  // nullopt when the admin listener did not answer.
  std::optional<std::vector<RecordedRequest>> Requests();
  bool ClearRequests();

  static std::filesystem::path DefaultExecutable();

 private:
  bool PostScript(const std::string& json);
  bool ReadReadyLine(std::chrono::milliseconds timeout);

  pid_t pid_ = -1;
  int stdin_pipe_ = -1;   // the child's standard input: it ends with this process
  int stdout_pipe_ = -1;  // the child's standard output: the ready line
  std::string admin_url_;
  std::filesystem::path settings_file_;
};

}  // namespace platform_sim
