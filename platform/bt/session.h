// A BitTorrent session over libtorrent: downloads addressed by numeric handles, the
// program's state numbers, resume data in each download's status folder.
//
// Automatic queue management is off: a download runs from the moment it is added (unless
// asked to start paused) until it is paused or released. Every call on an unknown or released
// handle fails without throwing.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/bt/downloader_info.h"
#include "platform/bt/settings.h"
#include "platform/bt/states.h"

namespace bt {

using Handle = std::uint64_t;  // 0: none

struct DownloaderOptions {
  bool start_paused = false;
};

class Session {
 public:
  explicit Session(const Settings& settings);
  // Saves the resume data of every download, then stops.
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // False after PreShutdown or when the session could not start.
  bool IsRunning() const;
  // Saves the resume data of every download and stops the session; every later call fails.
  void PreShutdown();

  // Starts the distributed hash table when the settings allow it; false otherwise.
  bool StartDht();
  // Session-wide rates in bytes per second; 0 or less removes the limit.
  void SetDownloadSpeedLimit(int bytes_per_second);
  void SetUploadSpeedLimit(int bytes_per_second);
  int DownloadSpeedLimit() const;
  int UploadSpeedLimit() const;
  // The TCP port the session listens on (0 when not listening).
  int ListenPort() const;

  // Adds the download of a torrent file into `save_folder`. Resume data found in
  // `status_folder` is used, so that a download started again is not checked piece by piece;
  // it is written there when the download is paused, finishes, is released or the session
  // stops. Returns 0 when the torrent cannot be read, the save folder is empty or the same
  // torrent is already in this session.
  Handle AddDownloader(const std::filesystem::path& torrent_file,
                       const std::filesystem::path& save_folder,
                       const std::filesystem::path& status_folder,
                       const DownloaderOptions& options = {});

  bool Pause(Handle handle);
  bool Resume(Handle handle);
  // Clears the error (disk full, file error) and resumes.
  bool ResumeInError(Handle handle);
  // Whether the download was stopped by a full disk (no space or quota left) and waits for
  // space: the session looks at the free space of its folder every
  // Settings::free_space_check_interval and resumes it once the rest of the download fits.
  bool WaitsForDiskSpace(Handle handle);
  bool IsPaused(Handle handle);
  int GetState(Handle handle);  // kState*
  bool GetInfo(Handle handle, DownloaderInfo& info);
  std::uint64_t TotalFileSize(Handle handle);
  // The text of the download's last error; empty without one.
  std::string ErrorText(Handle handle);

  // HTTP sources: adds a web seed (http or https only); lists the download's web seeds.
  bool AddHttpDownload(Handle handle, const std::string& url);
  std::vector<std::string> HttpConnections(Handle handle);
  // The web seeds taken out of the download while they wait after failed connections.
  std::vector<std::string> FailingWebSeeds(Handle handle);
  // Connects the download to a peer directly.
  bool ConnectPeer(Handle handle, const std::string& address, int port);

  // Removes the download (kRelease* flags) and returns once libtorrent has removed it (and
  // deleted its files when asked), so the same torrent can be added again at once.
  bool Release(Handle handle, int flags);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace bt
