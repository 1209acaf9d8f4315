// Crash reports: glog's failure signal handler writes what it knows about a fatal signal
// into a report file of the crash report folder, after a header naming the program.
#pragma once

#include <memory>
#include <string>

namespace foundation {

inline constexpr unsigned kCrashHandlerFlags = 0x55FFF;

// What the handler reports the program as.
struct CrashReportRecord {
  std::wstring application_name = L"TesselClient";
  std::wstring application_version;
  std::wstring email_to;       // where reports would be mailed; empty: they stay in the folder
  std::wstring email_subject;  // "<name> <version> Error Report", at most 260 characters
  std::wstring restart_command_line = L"/restart";
  unsigned flags = kCrashHandlerFlags;
  std::wstring report_folder;  // Windows path
  std::wstring log_file;       // the log attached to each report ("Log File")
};

struct CrashHandler {
  CrashReportRecord record;
  int install_result = -1;  // 0 when the handler is installed
};

// Fills the record for the version, creates the report folder and installs the handler.
// The result holds the installation's outcome (install_result != 0: no crash reports).
std::unique_ptr<CrashHandler> InstallCrashHandler(const std::wstring& version,
                                                  const std::wstring& report_folder,
                                                  const std::wstring& log_file);
// Puts the default signal handling back and frees the record.
void UninstallCrashHandler(std::unique_ptr<CrashHandler> handler);

// Called once when a fault is being reported; true lets the report be written.
bool OnCrash(const CrashReportRecord& record);

}  // namespace foundation
