// A download of several files over HTTP(S), fetched one after another.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "games/downloader.h"
#include "games/http_ftp_downloader.h"

namespace games {

struct HttpFtpPart {
  std::wstring url;
  std::wstring savePath;  // folder the part's file is written to; empty: the save folder
};

class HttpFtpMultiDownloader : public IDownloader {
 public:
  HttpFtpMultiDownloader() = default;
  ~HttpFtpMultiDownloader() override = default;

  int Kind() override { return kHttpFtpMultiDownloader; }
  bool Start(const std::wstring& saveFolder, const std::wstring& statusFolder) override;
  bool IsStarted() override;
  int Release(int mode) override;
  bool IsPaused() override;
  void Pause() override;
  void Resume() override;
  int Poll(bool autoRelease) override;
  void RefreshInfo() override;
  float Percent() override;
  std::uint64_t TotalSize() override;
  std::uint64_t DownloadedSize() override;
  std::uint64_t UploadedSize() override;
  unsigned int DownloadSpeed() override;
  unsigned int UploadSpeed() override;
  const wchar_t* StateText() override;
  void Reserved() override {}

  // Parts are added before Start; the program itself adds none.
  void AddPart(const HttpFtpPart& part);
  void SetLimits(const httpdl::Limits& limits) { limits_ = limits; }

 private:
  bool StartNextPart();
  // Deletes the files this downloader writes (parts and their resume files), never the
  // folders they lie in.
  void DeleteOwnFiles();
  std::wstring PartFolder(const HttpFtpPart& part) const;

  std::recursive_mutex mutex_;
  std::vector<HttpFtpPart> parts_;
  std::size_t nextPart_ = 0;
  std::unique_ptr<HttpFtpDownloader> child_;
  std::uint64_t finishedBytes_ = 0;
  std::wstring saveFolder_;
  std::wstring statusFolder_;
  httpdl::Limits limits_;
};

}  // namespace games
