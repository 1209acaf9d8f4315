/*
 * Keeps a mutex-guarded ring of recent speed samples for averaging. It deletes a task's files
 * through its downloader, or through a new one from the registry when the task holds none.
 */
#include "games/download_task_info.h"

#include "games/downloader_registry.h"
#include "games/status_folder.h"

namespace games {

void DownloadTaskInfo::AddSpeedSample(unsigned int kilobytesPerSecond) {
  std::lock_guard lock(speedMutex_);
  speedSamples_[speedNext_] = kilobytesPerSecond;
  // Wraps at kSpeedSlots: the 61st sample overwrites slot 0, and the count stays at 60.
  speedNext_ = (speedNext_ + 1) % kSpeedSlots;
  if (speedCount_ < kSpeedSlots) ++speedCount_;
}

unsigned int DownloadTaskInfo::AverageSpeed() const {
  std::lock_guard lock(speedMutex_);
  if (speedCount_ == 0) return 0;
  std::uint64_t sum = 0;
  // Summing the first speedCount_ slots is exact, because slots fill from 0 until the ring wraps.
  for (int i = 0; i < speedCount_; ++i) sum += speedSamples_[i];
  return static_cast<unsigned int>(sum / static_cast<std::uint64_t>(speedCount_));
}

void DownloadTaskInfo::DeleteFiles() {
  IDownloader* transfer = downloader;
  if (transfer == nullptr) {
    transfer = DownloaderRegistry::Instance().Create(kBitTorrentDownLoader);
    if (transfer == nullptr) return;
  }
  // A downloader whose transfer was released starts again, or nothing would be deleted.
  if (!transfer->IsStarted()) {
    transfer->SetSource(torrentFilePath);
    transfer->Start(downloadFolder, StatusFolderOf(taskID));
  }
  // Mode 2 deletes the downloaded data. Afterwards the task forgets the downloader, which the
  // registry owns.
  transfer->Release(2);
  downloader = nullptr;
}

}  // namespace games
