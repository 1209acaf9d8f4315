// Reading and unpacking the game archive: the pre-scan for the total size, the extraction
// on its own thread, and the progress counters that the archive callback feeds.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/win/window_types.h"

namespace installers::rar {

// Extraction result codes (0 success).
int OpenResultCode(int open_result);
int ProcessResultCode(int process_result);

// Whole GiB needed on the target drive for an archive of `total_bytes`: one more than the
// whole GiB of the total.
std::uint64_t NeededGiB(std::uint64_t total_bytes);

// The percentage label's text: "%d%%", except that a percentage above 100 shows as 50%.
std::wstring PercentageText(int percentage);

// bytes / total x 100 in single precision, truncated; 0 when the total is 0.
int TotalPercentage(std::uint64_t bytes, std::uint64_t total);

class ExtractionState {
 public:
  explicit ExtractionState(win::HWND owner) : owner_(owner) {}

  // Reads every header, adds up the unpacked sizes and posts INSTALLER_EVENT_SCANNED with
  // the total to the owner. Returns the result code (0 success); `error` gets the cause.
  // Runs on a thread of its own (it walks every header of every volume; the data between
  // them is seeked over, not read).
  int ScanArchive(const std::string& archive_path);

  // Unpacks every entry into target_folder(), posting INSTALLER_EVENT_PERCENT after each.
  // On failure everything it created is removed again. Returns the result code.
  int ExtractArchive(const std::string& archive_path);

  void SetPaths(const std::string& archive_path, const std::string& target_folder) {
    archive_path_ = archive_path;
    target_folder_ = target_folder;
  }
  const std::string& archive_path() const { return archive_path_; }
  const std::string& target_folder() const { return target_folder_; }
  const std::string& error() const { return error_; }
  win::HWND owner() const { return owner_; }
  int total_percentage() const { return total_percentage_; }
  // The files a successful extraction unpacked, relative to the target folder ("\" between
  // folders). Read once the extraction thread has ended.
  const std::vector<std::string>& unpacked_files() const { return unpacked_files_; }

  // Asks a running extraction to stop at its next block.
  void Cancel() { cancelled_ = true; }
  bool cancelled() const { return cancelled_; }

  // The archive callback: adds each unpacked block to the bytes done; -1 once cancelled.
  static int OnUnrarProgress(unsigned message, std::intptr_t user_data, std::intptr_t p1,
                             std::intptr_t p2);

 private:
  win::HWND owner_;
  std::string archive_path_;
  std::string target_folder_;
  std::string error_;
  std::atomic<int> total_percentage_{0};
  std::atomic<bool> cancelled_{false};
  std::atomic<std::uint64_t> bytes_done_{0};
  std::uint64_t total_bytes_ = 0;
  std::vector<std::string> unpacked_files_;
};

// The extraction thread's body: ExtractArchive, then INSTALLER_EVENT_DONE or
// INSTALLER_EVENT_EXTRACT_ERROR (lParam the result code) to the owner.
void ExtractThreadProc(ExtractionState* state);

}  // namespace installers::rar
