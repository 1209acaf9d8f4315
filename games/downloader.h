// The program's downloader interface: one transfer of a package, whatever carries it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "games/download_info_log.h"

namespace games {

enum DownloaderKind : int {
  kBitTorrentDownLoader = 0,
  kHttpFtpDownloader = 1,
  kHttpFtpMultiDownloader = 2,
};

// Poll results.
inline constexpr int kPollNotStarted = 0;
inline constexpr int kPollRunning = 1;
inline constexpr int kPollFinished = 2;
inline constexpr int kPollError = 3;

class IDownloader {
 public:
  static constexpr std::size_t kStateTextSize = 256;
  static constexpr std::size_t kSourceSize = 1024;

  // Releases an open transfer keeping the downloaded data.
  virtual ~IDownloader() = default;
  virtual int Kind() = 0;
  // Starts the transfer of the source into `saveFolder`; `statusFolder` keeps what a later
  // run needs to continue it. Both are Windows paths.
  virtual bool Start(const std::wstring& saveFolder, const std::wstring& statusFolder) = 0;
  virtual bool IsStarted() = 0;
  // 0 keeps the downloaded data, 1 and 2 delete it.
  virtual int Release(int mode) = 0;
  virtual bool IsPaused() = 0;
  virtual void Pause() = 0;
  virtual void Resume() = 0;
  // kPoll*; a finished transfer is released (keeping its data) when `autoRelease`.
  virtual int Poll(bool autoRelease) = 0;
  virtual void RefreshInfo() = 0;
  virtual float Percent() = 0;
  virtual std::uint64_t TotalSize() = 0;
  virtual std::uint64_t DownloadedSize() = 0;
  virtual std::uint64_t UploadedSize() = 0;
  virtual unsigned int DownloadSpeed() = 0;  // KB/s
  virtual unsigned int UploadSpeed() = 0;    // bytes/s
  virtual const wchar_t* StateText() = 0;
  virtual void Reserved() = 0;
  // Adds an HTTP web seed to the running transfer; false when the transfer takes none.
  virtual bool AddWebSeed(const std::wstring&) { return false; }
  // Why no data comes, as the download centre shows it; empty when the transfer cannot tell.
  virtual std::wstring SourceWaitCause() { return L""; }

  // The torrent file or URL; at most kSourceSize - 1 characters are kept.
  void SetSource(const std::wstring& source);
  const std::wstring& Source() const { return source_; }
  void SetInfoLogCallback(InfoLogCallback callback) { infoLogCallback_ = std::move(callback); }
  const DownloadInfoLog& InfoLog() const { return infoLog_; }

 protected:
  // Refills the state-text buffer (truncated to its size) and returns it.
  const wchar_t* FillStateText(const wchar_t* text);
  void RunInfoLogCallback();

  std::array<wchar_t, kStateTextSize> stateText_{};
  std::wstring source_;
  DownloadInfoLog infoLog_;
  InfoLogCallback infoLogCallback_;
};

}  // namespace games
