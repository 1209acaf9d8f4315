// A download task: one package carried from its torrent to the download folder.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <ratio>
#include <string>

#include "games/downloader.h"

namespace games {

// System clock in 100-nanosecond units since 1970.
using TaskTime = std::chrono::time_point<std::chrono::system_clock,
                                         std::chrono::duration<std::int64_t, std::ratio<1, 10000000>>>;

inline constexpr int kTaskRunning = 0;
inline constexpr int kTaskQueued = 1;
inline constexpr int kTaskFinished = 2;
// Waits for the person: listed with the queued tasks, but no queue start takes it up (a task
// recovered from its status folder). Resuming it makes it queued.
inline constexpr int kTaskPaused = 3;

struct DownloadTaskInfo {
  static constexpr int kSpeedSlots = 60;

  std::string taskID;        // kind letter, "_" and product id
  int productID = 0;
  std::wstring productName;
  int productType = 0;
  std::wstring torrentFilePath;
  std::wstring downloadFolder;
  std::wstring completedTime;
  TaskTime startTime{};
  std::wstring setupExePath;  // relative to downloadFolder
  int packSizeMB = 0;         // torrent total size >> 20
  std::uint64_t packBytes = 0;  // torrent total size when known in this run (not stored)
  int taskStatus = kTaskRunning;
  // The transfer reported an error: the task keeps its place, paused, without holding the
  // download slot. Cleared when it starts again.
  bool failed = false;
  bool accelerated = false;  // the VIP web seed was added to its transfer
  // Finished, and an installer of its package was started but never seen to end (the client
  // ended meanwhile). Set when the tasks are loaded.
  bool installCutShort = false;
  // Running, but no data came for a while: why, as the download centre shows it. Empty
  // while data flows. Under the management lock.
  std::wstring sourceWait;
  IDownloader* downloader = nullptr;  // not owned; the registry owns it

  // Speed ring of the last 60 samples, KB/s.
  void AddSpeedSample(unsigned int kilobytesPerSecond);
  unsigned int AverageSpeed() const;
  // Deletes the task's downloaded files through its downloader (a fresh one when it has none
  // or its transfer is gone) and clears the task's downloader.
  void DeleteFiles();

 private:
  mutable std::mutex speedMutex_;
  std::array<unsigned int, kSpeedSlots> speedSamples_{};
  int speedCount_ = 0;
  int speedNext_ = 0;
};

}  // namespace games
