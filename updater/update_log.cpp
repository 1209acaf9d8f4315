/*
 * Sets up glog for the update program. Every severity goes to standard error and to a single
 * size-capped file under the application-data "updatelog\" folder, and the log is flushed at
 * shutdown.
 */
#include "updater/update_log.h"

#include <glog/logging.h>

#include "foundation/app_folders.h"
#include "foundation/file_helpers.h"
#include "platform/win/paths.h"

namespace updater {

void InitUpdateLogging() {
  google::InitGoogleLogging("ParvoloUpdate");
  const std::wstring folder = foundation::GetAppDataFolder() + L"updatelog\\";
  foundation::CreateDirectories(folder);
  const auto host = win::ToHostPath(folder);
  // When the folder has no host path the prefix is empty, and the info log then writes no file.
  const std::string destination = host ? host->string() + "/ParvoloUpdate_" : std::string();
  // One file holds every severity.
  google::SetLogDestination(google::GLOG_INFO, destination.c_str());
  for (google::LogSeverity severity : {google::GLOG_WARNING, google::GLOG_ERROR, google::GLOG_FATAL})
    google::SetLogDestination(severity, "");
  google::SetStderrLogging(google::GLOG_INFO);
  FLAGS_max_log_size = 10;
  FLAGS_stop_logging_if_full_disk = true;
}

void ShutdownUpdateLogging() {
  google::FlushLogFiles(google::GLOG_INFO);
  google::ShutdownGoogleLogging();
}

}  // namespace updater
