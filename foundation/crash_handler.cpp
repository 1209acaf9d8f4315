/*
 * Installs glog's failure signal handler and routes its output through WriteFailure, which copies
 * each chunk to standard error and to a report file for this process. The path and the header are
 * prepared into report_target's fixed buffers while the program runs normally, so the signal-time
 * path only calls open and write. The first chunk decides through OnCrash whether a report is
 * written, and opens the file then. Later chunks reuse that decision.
 */
#include "foundation/crash_handler.h"

#include <fcntl.h>
#include <glog/logging.h>
#include <signal.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <filesystem>

#include "foundation/safe_sprintf.h"
#include "foundation/text_conversions.h"
#include "platform/win/paths.h"

namespace foundation {
namespace {

// SIGTERM is a request to end, not a failure: glog's handler takes it too, and the program's
// own disposition is put back after it.
constexpr int kFailureSignals[] = {SIGSEGV, SIGILL, SIGFPE, SIGABRT, SIGBUS};
constexpr std::size_t kSubjectLimit = 260;

// Everything the writer needs, prepared before a fault: the writer runs inside a signal
// handler and may only make async-signal-safe calls.
struct ReportTarget {
  char path[PATH_MAX] = {};
  char header[2048] = {};
  std::size_t header_size = 0;
  int fd = -1;
  // Makes OnCrash run, and the file open, only once per fault: on the first chunk.
  bool decided = false;
  bool allowed = false;
};

ReportTarget report_target;
const CrashReportRecord* active_record = nullptr;

// Loops because write may take fewer bytes than asked. A zero or error return drops the rest
// instead of retrying.
void WriteWhileAccepted(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written <= 0) return;
    data += written;
    size -= static_cast<std::size_t>(written);
  }
}

void WriteFailure(const char* data, std::size_t size) {
  WriteWhileAccepted(STDERR_FILENO, data, size);
  ReportTarget& target = report_target;
  if (!target.decided) {
    target.decided = true;
    // With no active record, nothing goes to the file; only standard error gets the text.
    target.allowed = active_record != nullptr && OnCrash(*active_record);
    if (target.allowed) {
      target.fd = ::open(target.path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
      // The header is written once, before the first chunk of fault text.
      if (target.fd >= 0) WriteWhileAccepted(target.fd, target.header, target.header_size);
    }
  }
  if (target.allowed && target.fd >= 0) WriteWhileAccepted(target.fd, data, size);
}

std::string ReportHeader(const CrashReportRecord& record) {
  std::string header = "Application: " + WideToUtf8(record.application_name) + "\n";
  header += "Version: " + WideToUtf8(record.application_version) + "\n";
  header += "Subject: " + WideToUtf8(record.email_subject) + "\n";
  header += "Restart: " + WideToUtf8(record.restart_command_line) + "\n";
  if (!record.log_file.empty()) header += "Log File: " + WideToUtf8(record.log_file) + "\n";
  header += "\n";
  return header;
}

bool PrepareTarget(const CrashReportRecord& record) {
  const auto folder = win::ToHostPath(record.report_folder);
  if (!folder) return false;
  std::error_code ec;
  std::filesystem::create_directories(*folder, ec);
  if (!std::filesystem::is_directory(*folder, ec)) return false;
  const std::string path =
      (*folder / ("crash_" + std::to_string(::getpid()) + ".txt")).string();
  const std::string header = ReportHeader(record);
  // A path that would not fit with its terminator fails preparation, so no handler is installed.
  if (path.size() >= sizeof(report_target.path)) return false;
  report_target = ReportTarget();
  std::memcpy(report_target.path, path.c_str(), path.size() + 1);
  // A longer header is cut to the buffer's 2048 bytes. It is stored without a terminator, and
  // header_size bounds it.
  report_target.header_size = std::min(header.size(), sizeof(report_target.header));
  std::memcpy(report_target.header, header.data(), report_target.header_size);
  return true;
}

}  // namespace

bool OnCrash(const CrashReportRecord&) { return true; }

std::unique_ptr<CrashHandler> InstallCrashHandler(const std::wstring& version,
                                                  const std::wstring& report_folder,
                                                  const std::wstring& log_file) {
  auto handler = std::make_unique<CrashHandler>();
  CrashReportRecord& record = handler->record;
  record.application_version = version;
  // Example: version V gives "TesselClient V Error Report", which is cut to 260 characters when
  // longer.
  record.email_subject = SafeSprintf(L"%s %s Error Report", record.application_name, version)
                             .substr(0, kSubjectLimit);
  record.report_folder = report_folder;
  record.log_file = log_file;
  // When preparation fails, the handler comes back with install_result still -1, and no signal
  // handler is installed.
  if (!PrepareTarget(record)) return handler;
  active_record = &record;
  // SIGTERM's disposition is saved before glog installs its handler and restored after, so glog
  // keeps only the failure signals.
  struct sigaction termination {};
  ::sigaction(SIGTERM, nullptr, &termination);
  google::InstallFailureSignalHandler();
  ::sigaction(SIGTERM, &termination, nullptr);
  google::InstallFailureWriter(&WriteFailure);
  handler->install_result = 0;
  return handler;
}

void UninstallCrashHandler(std::unique_ptr<CrashHandler> handler) {
  if (handler == nullptr) return;
  if (handler->install_result == 0) {
    // Only an installed handler resets the failure signals and clears the record the writer uses.
    for (int signal_number : kFailureSignals) ::signal(signal_number, SIG_DFL);
    active_record = nullptr;
  }
}

}  // namespace foundation
