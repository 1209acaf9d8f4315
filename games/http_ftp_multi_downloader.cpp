/*
 * Downloads a list of parts one at a time, in the order they were added, each through its own
 * HttpFtpDownloader child. Start deletes the parts' earlier files and launches the first part.
 * Poll launches the next part whenever the current one finishes, so the caller sees one running
 * download until the last part is done. Sizes, speeds, pause and state text are those of the
 * current child. Only Percent adds the bytes of parts already finished, kept in finishedBytes_.
 */
#include "games/http_ftp_multi_downloader.h"

#include <filesystem>
#include <system_error>

#include "games/resume_file_name.h"
#include "games/status_folder.h"
#include "platform/httpdl/downloader.h"
#include "platform/win/code_page.h"

namespace games {
namespace fs = std::filesystem;

void HttpFtpMultiDownloader::AddPart(const HttpFtpPart& part) {
  std::lock_guard lock(mutex_);
  parts_.push_back(part);
}

std::wstring HttpFtpMultiDownloader::PartFolder(const HttpFtpPart& part) const {
  return part.savePath.empty() ? saveFolder_ : part.savePath;
}

// Takes no lock of its own, because both callers hold it. A part's file is its folder plus the
// file name taken from its URL, with a ".part" sibling beside it. Errors, such as a file already
// gone, are ignored.
void HttpFtpMultiDownloader::DeleteOwnFiles() {
  const auto status = HostPathOf(statusFolder_);
  for (const HttpFtpPart& part : parts_) {
    const std::string url = win::EncodeCodePage(win::kCodePageAnsi, part.url);
    std::error_code ec;
    if (const auto folder = HostPathOf(PartFolder(part))) {
      const fs::path file = *folder / httpdl::FileNameOfUrl(url);
      fs::remove(file, ec);
      fs::remove(fs::path(file.string() + ".part"), ec);
    }
    if (status) fs::remove(*status / ResumeFileName(url), ec);
  }
}

bool HttpFtpMultiDownloader::Start(const std::wstring& saveFolder, const std::wstring& statusFolder) {
  std::lock_guard lock(mutex_);
  saveFolder_ = saveFolder;
  statusFolder_ = statusFolder;
  // A fresh start: the parts' earlier files go, the user's folders stay.
  DeleteOwnFiles();
  nextPart_ = 0;
  finishedBytes_ = 0;
  child_.reset();
  // With no parts Start succeeds without a child, so IsStarted stays false and Poll returns
  // kPollNotStarted.
  if (nextPart_ >= parts_.size()) return true;
  return StartNextPart();
}

bool HttpFtpMultiDownloader::StartNextPart() {
  // Advances nextPart_ first. The new child replaces, and so destroys, the one before it.
  const HttpFtpPart& part = parts_[nextPart_++];
  child_ = std::make_unique<HttpFtpDownloader>();
  child_->SetLimits(limits_);
  child_->SetSource(part.url);
  return child_->Start(PartFolder(part), statusFolder_);
}

bool HttpFtpMultiDownloader::IsStarted() {
  std::lock_guard lock(mutex_);
  return child_ && child_->IsStarted();
}

int HttpFtpMultiDownloader::Release(int mode) {
  std::lock_guard lock(mutex_);
  // Mode 2 releases the child with mode 0 and then deletes every part's files and resume files,
  // finished parts included.
  if (mode == 2) {
    int result = child_ ? child_->Release(0) : 0;
    child_.reset();
    DeleteOwnFiles();
    return result;
  }
  return child_ ? child_->Release(mode) : 0;
}

bool HttpFtpMultiDownloader::IsPaused() {
  std::lock_guard lock(mutex_);
  return child_ && child_->IsPaused();
}

void HttpFtpMultiDownloader::Pause() {
  std::lock_guard lock(mutex_);
  if (child_) child_->Pause();
}

void HttpFtpMultiDownloader::Resume() {
  std::lock_guard lock(mutex_);
  if (child_) child_->Resume();
}

int HttpFtpMultiDownloader::Poll(bool autoRelease) {
  std::lock_guard lock(mutex_);
  if (!child_) return kPollNotStarted;
  // The child's size is read before its Poll, because a Poll with autoRelease drops the child's
  // handle and its size would then read 0.
  const std::uint64_t childBytes = child_->TotalSize();
  const int result = child_->Poll(autoRelease);
  if (result == kPollFinished && nextPart_ < parts_.size()) {
    finishedBytes_ += childBytes;
    // Not finished while parts remain.
    return StartNextPart() ? kPollRunning : kPollError;
  }
  if (result == kPollFinished && autoRelease) {
    // The last part was released: keep its size for the percentage.
    finishedBytes_ += childBytes;
    child_.reset();
  }
  return result;
}

void HttpFtpMultiDownloader::RefreshInfo() {
  std::lock_guard lock(mutex_);
  if (child_) child_->RefreshInfo();
}

float HttpFtpMultiDownloader::Percent() {
  std::lock_guard lock(mutex_);
  // Example: parts of 100 and 300 bytes, the first done and 150 bytes of the second downloaded,
  // give done = 100 + 150 and total = 100 + 300, so 62.5.
  const std::uint64_t done = finishedBytes_ + (child_ ? child_->DownloadedSize() : 0);
  const std::uint64_t total = finishedBytes_ + (child_ ? child_->TotalSize() : 0);
  // Zero while no size is known, which avoids a division by zero.
  if (total == 0) return 0.0f;
  return static_cast<float>(static_cast<double>(done) / static_cast<double>(total) * 100.0);
}

// The current part only, unlike Percent.
std::uint64_t HttpFtpMultiDownloader::TotalSize() {
  std::lock_guard lock(mutex_);
  return child_ ? child_->TotalSize() : 0;
}

std::uint64_t HttpFtpMultiDownloader::DownloadedSize() {
  std::lock_guard lock(mutex_);
  return child_ ? child_->DownloadedSize() : 0;
}

std::uint64_t HttpFtpMultiDownloader::UploadedSize() {
  std::lock_guard lock(mutex_);
  return child_ ? child_->UploadedSize() : 0;
}

unsigned int HttpFtpMultiDownloader::DownloadSpeed() {
  std::lock_guard lock(mutex_);
  return child_ ? child_->DownloadSpeed() : 0;
}

unsigned int HttpFtpMultiDownloader::UploadSpeed() {
  std::lock_guard lock(mutex_);
  return child_ ? child_->UploadSpeed() : 0;
}

const wchar_t* HttpFtpMultiDownloader::StateText() {
  std::lock_guard lock(mutex_);
  return FillStateText(child_ ? child_->StateText() : L"");
}

}  // namespace games
