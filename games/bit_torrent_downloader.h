// A download carried by the process's BitTorrent engine.
#pragma once

#include <string>
#include <vector>

#include "games/downloader.h"
#include "platform/bt/session.h"

namespace games {

class BitTorrentDownLoader : public IDownloader {
 public:
  BitTorrentDownLoader() = default;
  // Releases an open transfer keeping its data (the info-log callback runs).
  ~BitTorrentDownLoader() override;

  int Kind() override { return kBitTorrentDownLoader; }
  bool Start(const std::wstring& saveFolder, const std::wstring& statusFolder) override;
  bool IsStarted() override { return handle_ != 0; }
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

  // The texts of the download's HTTP sources.
  std::vector<std::wstring> ListHttpConnections();
  // Adds an HTTP web seed (http or https) to the running download.
  bool AddHttpDownload(const std::wstring& url);
  bool AddWebSeed(const std::wstring& url) override { return AddHttpDownload(url); }
  // From the last snapshot and the web seeds that fail: no source, a failing web seed, a
  // web seed or peers that send nothing.
  std::wstring SourceWaitCause() override;

  // Set by the game management before Start: 1 when the task is started by force. The
  // engine runs no queue of its own, so every started download runs at once either way.
  void SetForcedStart(int forced) { forcedStart_ = forced; }
  int ForcedStart() const { return forcedStart_; }
  // The engine's handle of the transfer, 0 when none.
  bt::Handle KitHandle() const { return handle_; }

 private:
  // A kit snapshot into the statistics record without counting a poll second.
  void TakeCounters();
  bool ReadKitInfo(bt::DownloaderInfo& info);
  void CopyKitInfo(const bt::DownloaderInfo& info);

  int forcedStart_ = 0;
  bt::Handle handle_ = 0;
};

}  // namespace games
