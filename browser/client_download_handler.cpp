/*
 * Finds a free file name for a page download in the documents folder and follows that download to
 * its end. OpenFile reserves the name by creating an empty file and marks the download open.
 * Complete or Failed closes it only once and tells the listener if it still exists. Destruction
 * while the download is still open counts as a failure.
 */
#include "browser/client_download_handler.h"

#include <filesystem>
#include <fstream>

#include <glog/logging.h>

#include "browser/download_listener.h"
#include "foundation/program_paths.h"
#include "platform/win/paths.h"

namespace browser {
namespace {

std::string DocumentsFolder() {
  auto host = win::ToHostPath(foundation::GetDocumentsFolder());
  return host ? host->string() : std::string();
}

}  // namespace

std::string FreeDownloadPath(const std::string& folder, const std::string& suggested_name) {
  std::string name = std::filesystem::path(suggested_name).filename().string();
  // Only the last path part is kept. For example, "../x/report.pdf" keeps "report.pdf", while a
  // suggestion ending in a slash, or one that is "." or "..", becomes "download".
  if (name.empty() || name == "." || name == "..") name = "download";
  std::string stem = name;
  std::string extension;
  const auto dot = name.rfind('.');
  // A leading dot belongs to the stem, so ".bashrc" becomes ".bashrc (1)" rather than "
  // (1).bashrc".
  if (dot != std::string::npos && dot != 0) {
    stem = name.substr(0, dot);
    extension = name.substr(dot + 1);
  }
  for (unsigned n = 0;; ++n) {
    std::string file = stem;
    if (n > 0) file += " (" + std::to_string(n) + ")";
    if (dot != std::string::npos && dot != 0) file += "." + extension;
    const auto path = std::filesystem::path(folder) / file;
    std::error_code error;
    // A path whose check reports an error counts as taken, and the next number is tried.
    if (!std::filesystem::exists(path, error) && !error) return path.string();
    // Ends the search after number 100000; the download then gets no path.
    if (n > 100000) return {};
  }
}

ClientDownloadHandler::ClientDownloadHandler(std::shared_ptr<DownloadListener> listener, std::string suggested_name)
    : listener_(listener), file_name_(std::move(suggested_name)) {}

ClientDownloadHandler::~ClientDownloadHandler() {
  bool open = false;
  {
    std::lock_guard lock(lock_);
    open = open_;
  }
  // open_ is read under the lock, but Failed is called outside it because Failed takes the lock
  // itself.
  if (open) Failed();
}

std::string ClientDownloadHandler::OpenFile() {
  std::lock_guard lock(lock_);
  // A second call returns the path already reserved rather than reserving another.
  if (open_) return file_name_;
  const std::string folder = DocumentsFolder();
  if (folder.empty()) {
    LOG(WARNING) << "download refused: no documents folder";
    return {};
  }
  const std::string path = FreeDownloadPath(folder, file_name_);
  if (path.empty()) return {};
  // The name is taken at once, so that a second download of the same name gets the next one.
  std::ofstream reserve(path, std::ios::binary);
  if (!reserve) {
    LOG(WARNING) << "download refused: cannot create " << path;
    return {};
  }
  file_name_ = path;
  open_ = true;
  return path;
}

void ClientDownloadHandler::Complete() {
  std::string name;
  {
    std::lock_guard lock(lock_);
    if (!open_) return;
    open_ = false;
    name = file_name_;
  }
  LOG(INFO) << "download written: " << name;
  if (auto listener = listener_.lock()) listener->OnDownloadComplete(name);
}

void ClientDownloadHandler::Failed() {
  std::string name;
  {
    std::lock_guard lock(lock_);
    if (!open_) return;
    open_ = false;
    name = file_name_;
  }
  LOG(WARNING) << "download failed: " << name;
  if (auto listener = listener_.lock()) listener->OnDownloadError(name);
}

std::string ClientDownloadHandler::FileName() {
  std::lock_guard lock(lock_);
  return file_name_;
}

std::unique_ptr<ClientDownloadHandler> CreateDownloadHandler(std::shared_ptr<DownloadListener> listener,
                                                             const std::string& suggested_name) {
  return std::make_unique<ClientDownloadHandler>(std::move(listener), suggested_name);
}

}  // namespace browser
