#include "foundation/logging.h"

#include <glog/logging.h>

#include "foundation/app_folders.h"
#include "foundation/log_retention.h"
#include "foundation/program_paths.h"
#include "platform/win/paths.h"

namespace foundation {

void InitLogging() {
  google::InitGoogleLogging("");
  const std::wstring folder = GetLogFolder();
  const auto host = win::ToHostPath(folder);
  if (host) RotateLogFolder(*host, kLogRetention);
  const std::string destination = host ? host->string() + "/" : std::string();
  // glog names a severity's file after the destination, the second and the process id only, so
  // the four severities would race for one name. The INFO file already receives every
  // severity's messages: it is the run's one file, the others make none.
  google::SetLogDestination(google::GLOG_INFO, destination.c_str());
  for (google::LogSeverity severity : {google::GLOG_WARNING, google::GLOG_ERROR, google::GLOG_FATAL}) {
    google::SetLogDestination(severity, "");
  }
  google::SetLogFilenameExtension((GetProgramBaseNameA() + "_").c_str());
  // Every line reaches the file at once: the one file also carries the warnings and errors
  // that their own files used to write without delay.
  FLAGS_logbuflevel = -1;
  google::SetStderrLogging(google::GLOG_INFO);
  FLAGS_colorlogtostderr = true;
  FLAGS_max_log_size = 100;
  FLAGS_stop_logging_if_full_disk = true;
}

void ShutdownLogging() { google::ShutdownGoogleLogging(); }

}  // namespace foundation
