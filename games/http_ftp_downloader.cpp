/*
 * Wraps one httpdl::Downloader transfer behind the IDownloader calls. Start converts the source
 * URL to ANSI-code-page bytes and then does one of two things: it reloads a transfer from its
 * resume file in the status folder, or it begins a new one. Every other method forwards to the
 * handle under the recursive mutex, and gives 0, empty text or kStateNone when no transfer is
 * open. Release, or Poll with autoRelease, drops a finished, stopped or failed transfer; after
 * that the object reports nothing started, and a later Start may begin a new transfer.
 */
#include "games/http_ftp_downloader.h"

#include <filesystem>
#include <system_error>

#include "games/resume_file_name.h"
#include "games/status_folder.h"
#include "platform/win/code_page.h"
#include "platform/win/paths.h"

namespace games {
namespace fs = std::filesystem;

HttpFtpDownloader::~HttpFtpDownloader() {
  std::lock_guard lock(mutex_);
  // Without an open transfer the info-log callback is not run.
  if (!handle_) return;
  handle_->Stop(-1);
  handle_->Release(httpdl::kReleaseKeep);
  handle_.reset();
  RunInfoLogCallback();
}

bool HttpFtpDownloader::Start(const std::wstring& saveFolder, const std::wstring& statusFolder) {
  const std::string url = win::EncodeCodePage(win::kCodePageAnsi, source_);
  return StartTransfer(url, saveFolder, statusFolder);
}

bool HttpFtpDownloader::StartTransfer(const std::string& url, const std::wstring& saveFolder,
                                      const std::wstring& statusFolder) {
  std::lock_guard lock(mutex_);
  if (url.empty()) return false;
  if (handle_) return true;  // one transfer per downloader
  const auto save = HostPathOf(saveFolder);
  const auto status = HostPathOf(statusFolder);
  if (!save || !status) return false;
  std::error_code ec;
  fs::create_directories(*status, ec);
  // The resume file's name comes from the URL. When that file already exists, the transfer it
  // records is reloaded instead of a new one being begun.
  const fs::path resumeFile = *status / ResumeFileName(url);
  if (fs::exists(resumeFile, ec)) {
    handle_ = httpdl::Downloader::Load(resumeFile, limits_);
  } else {
    httpdl::Request request;
    request.url = url;
    request.save_folder = *save;
    request.resume_file = resumeFile;
    request.limits = limits_;
    handle_ = httpdl::Downloader::Initialize(request);
  }
  // False when the library gave back no handle.
  return IsStarted();
}

bool HttpFtpDownloader::IsStarted() {
  std::lock_guard lock(mutex_);
  return handle_ != nullptr;
}

int HttpFtpDownloader::State() {
  std::lock_guard lock(mutex_);
  return handle_ ? handle_->GetState() : httpdl::kStateNone;
}

int HttpFtpDownloader::Release(int mode) {
  std::lock_guard lock(mutex_);
  if (!handle_) return 0;
  const int state = handle_->GetState();
  // A transfer still downloading or stopping is left alone and 0 is returned. A mode outside 0..2
  // skips the library's own release but still drops the handle.
  if (state != httpdl::kStateStopped && state != httpdl::kStateError &&
      state != httpdl::kStateFinished) {
    return 0;
  }
  if (mode >= 0 && mode <= 2) handle_->Release(mode);
  handle_.reset();
  return 1;
}

bool HttpFtpDownloader::IsPaused() {
  // A stop still under way already counts as paused.
  const int state = State();
  return state == httpdl::kStateStopping || state == httpdl::kStateStopped;
}

void HttpFtpDownloader::Pause() {
  std::lock_guard lock(mutex_);
  if (handle_) handle_->Stop(-1);
}

void HttpFtpDownloader::Resume() {
  std::lock_guard lock(mutex_);
  if (handle_) handle_->Resume();
}

int HttpFtpDownloader::Poll(bool autoRelease) {
  std::lock_guard lock(mutex_);
  if (!handle_) return kPollError;
  switch (handle_->GetState()) {
    case httpdl::kStateFinished:
      // Released keeping the file it has just downloaded.
      if (autoRelease) Release(httpdl::kReleaseKeep);
      // After an auto release the handle is gone, so the next Poll returns kPollError.
      return kPollFinished;
    case httpdl::kStateError: return kPollError;
    default: return kPollRunning;
  }
}

float HttpFtpDownloader::Percent() {
  std::lock_guard lock(mutex_);
  return handle_ ? handle_->GetPercentDone() : 0.0f;
}

std::uint64_t HttpFtpDownloader::TotalSize() {
  std::lock_guard lock(mutex_);
  return handle_ ? static_cast<std::uint64_t>(handle_->GetFileSize()) : 0;
}

std::uint64_t HttpFtpDownloader::DownloadedSize() {
  std::lock_guard lock(mutex_);
  return handle_ ? static_cast<std::uint64_t>(handle_->GetDownloadedSize()) : 0;
}

unsigned int HttpFtpDownloader::DownloadSpeed() {
  std::lock_guard lock(mutex_);
  return handle_ ? handle_->GetSpeed() : 0;
}

std::wstring HttpFtpDownloader::TargetFile() {
  std::lock_guard lock(mutex_);
  return handle_ ? win::ToWindowsPath(handle_->FilePath()) : std::wstring();
}

const wchar_t* HttpFtpDownloader::StateText() {
  // Stopping and stopped share one text; finished and every other state give empty text.
  switch (State()) {
    case httpdl::kStateDownloading: return FillStateText(L"HTTP下载中");
    case httpdl::kStateStopping:
    case httpdl::kStateStopped: return FillStateText(L"暂停");
    case httpdl::kStateError: return FillStateText(L"有错误");
    default: return FillStateText(L"");
  }
}

}  // namespace games
