// A download of one file over HTTP(S), continued across runs through a resume file in the
// status folder.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "games/downloader.h"
#include "platform/httpdl/downloader.h"

namespace games {

class HttpFtpDownloader : public IDownloader {
 public:
  HttpFtpDownloader() = default;
  // Stops an open transfer keeping its data; then the info-log callback runs.
  ~HttpFtpDownloader() override;

  int Kind() override { return kHttpFtpDownloader; }
  bool Start(const std::wstring& saveFolder, const std::wstring& statusFolder) override;
  bool IsStarted() override;
  int Release(int mode) override;
  bool IsPaused() override;
  void Pause() override;
  void Resume() override;
  int Poll(bool autoRelease) override;
  void RefreshInfo() override {}
  float Percent() override;
  std::uint64_t TotalSize() override;
  std::uint64_t DownloadedSize() override;
  std::uint64_t UploadedSize() override { return 0; }
  unsigned int DownloadSpeed() override;
  unsigned int UploadSpeed() override { return 0; }
  const wchar_t* StateText() override;
  void Reserved() override {}

  // The transfer's limits (time-outs, retries); the defaults suit the program.
  void SetLimits(const httpdl::Limits& limits) { limits_ = limits; }
  // Where the finished file is written; empty before Start.
  std::wstring TargetFile();

 private:
  bool StartTransfer(const std::string& url, const std::wstring& saveFolder,
                     const std::wstring& statusFolder);
  int State();

  std::recursive_mutex mutex_;
  std::unique_ptr<httpdl::Downloader> handle_;
  httpdl::Limits limits_;
};

}  // namespace games
