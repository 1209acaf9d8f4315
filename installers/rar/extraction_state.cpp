/*
 * Unpacks a RAR archive for the RAR installer in two passes. ScanArchive reads only the headers,
 * refusing encrypted entries and archives beyond the extraction limits, and posts the total size.
 * ExtractArchive then unpacks each entry into the target folder. OnUnrarProgress counts bytes into
 * the shared state and answers cancellation. Failures are mapped to small result codes, and a
 * failed extraction removes what it created. ExtractThreadProc is the worker's body and posts the
 * outcome to the owner window.
 */
#include "installers/rar/extraction_state.h"

#include <glog/logging.h>

#include <chrono>
#include <thread>

#include "installers/common/installer_messages.h"
#include "platform/unrar/unrar.h"
#include "platform/win/message_queue.h"

namespace installers::rar {

int OpenResultCode(int open_result) {
  // Open failures map to codes 2 to 5; ERAR_EOPEN gives 3, and anything unlisted gives 1.
  switch (open_result) {
    case unrar::ERAR_SUCCESS: return 0;
    case unrar::ERAR_NO_MEMORY: return 2;
    case unrar::ERAR_EOPEN: return 3;
    case unrar::ERAR_BAD_ARCHIVE: return 4;
    case unrar::ERAR_BAD_DATA: return 5;
    default: return 1;
  }
}

int ProcessResultCode(int process_result) {
  // Processing failures map to codes 6 to 14. For example, ERAR_EWRITE gives 12 and
  // ERAR_MISSING_PASSWORD gives 14.
  switch (process_result) {
    case unrar::ERAR_SUCCESS: return 0;
    case unrar::ERAR_BAD_DATA: return 13;
    case unrar::ERAR_BAD_ARCHIVE: return 7;
    case unrar::ERAR_UNKNOWN_FORMAT: return 6;
    case unrar::ERAR_EOPEN: return 9;
    case unrar::ERAR_ECREATE: return 8;
    case unrar::ERAR_ECLOSE: return 10;
    case unrar::ERAR_EREAD: return 11;
    case unrar::ERAR_EWRITE: return 12;
    case unrar::ERAR_MISSING_PASSWORD: return 14;
    default: return 1;
  }
}

// 1.5 GiB gives 1 + 1 = 2, exactly 1 GiB also gives 2, and 0 bytes gives 1.
std::uint64_t NeededGiB(std::uint64_t total_bytes) { return (total_bytes >> 30) + 1; }

std::wstring PercentageText(int percentage) {
  // 42 gives "42%".
  return std::to_wstring(percentage > 100 ? 50 : percentage) + L"%";
}

int TotalPercentage(std::uint64_t bytes, std::uint64_t total) {
  if (total == 0) return 0;
  // 250 of 1000 bytes gives 25; a zero total gives 0 instead of dividing.
  return static_cast<int>(static_cast<float>(bytes) / static_cast<float>(total) * 100.0f);
}

namespace {

// Closes the archive on every way out.
struct OpenArchive {
  unrar::Archive* handle = nullptr;
  ~OpenArchive() {
    if (handle != nullptr) unrar::RARCloseArchive(handle);
  }
};

// Describe(12, "disk full") gives "result 12: disk full", and an empty cause gives "result 12".
std::string Describe(int code, const std::string& cause) {
  return "result " + std::to_string(code) + (cause.empty() ? "" : ": " + cause);
}

}  // namespace

int ExtractionState::OnUnrarProgress(unsigned message, std::intptr_t user_data, std::intptr_t,
                                     std::intptr_t p2) {
  auto* state = reinterpret_cast<ExtractionState*>(user_data);
  // During the scan user_data is 0, so nothing is counted.
  if (state == nullptr) return 0;
  if (message == unrar::UCM_PROCESSDATA) state->bytes_done_ += static_cast<std::uint64_t>(p2);
  // Returning -1 asks unrar to stop the current operation once cancelled_ is set.
  return state->cancelled_ ? -1 : 0;
}

int ExtractionState::ScanArchive(const std::string& archive_path) {
  unrar::OpenArchiveData data;
  data.archive_name = archive_path;
  data.open_mode = unrar::RAR_OM_LIST;  // the headers only: the data is read once, when unpacked
  data.comment_buffer_size = 16384;
  data.callback = OnUnrarProgress;
  data.user_data = 0;
  OpenArchive archive{unrar::RAROpenArchiveEx(data)};
  if (archive.handle == nullptr) {
    // A null handle with an open result of 0 is treated as ERAR_UNKNOWN. That maps to 1, so a
    // failed open never returns 0.
    const int code = OpenResultCode(data.open_result == 0 ? unrar::ERAR_UNKNOWN : data.open_result);
    error_ = "cannot open the archive " + archive_path + " (" +
             (data.open_result == unrar::ERAR_MISSING_PASSWORD ? std::string("encrypted, no password is asked for")
                                                                : "open result " + std::to_string(data.open_result)) +
             ")";
    return code;
  }
  std::uint64_t total = 0;
  std::uint64_t entries = 0;
  unrar::HeaderData header;
  int result;
  while ((result = unrar::RARReadHeader(archive.handle, &header)) == unrar::ERAR_SUCCESS) {
    if (cancelled_) {
      error_ = "cancelled";
      return 1;
    }
    if (header.flags & unrar::RHDF_ENCRYPTED) {
      error_ = "the archive holds the encrypted entry " + header.file_name + "; no password is asked for";
      return ProcessResultCode(unrar::ERAR_MISSING_PASSWORD);
    }
    // Each entry must be skipped before the next header can be read.
    const int skipped = unrar::RARProcessFile(archive.handle, unrar::RAR_SKIP, "", "");
    if (skipped != unrar::ERAR_SUCCESS) {
      error_ = Describe(skipped, unrar::RARGetErrorText(archive.handle));
      return ProcessResultCode(skipped);
    }
    total += header.unpacked_size;
    // Over the unpacking's bounds: refused before anything is written.
    const unrar::ExtractionLimits limits;
    // The limits are checked after every header, so an archive past either bound fails during the
    // scan, before extraction writes anything.
    if (++entries > limits.max_entries || total > limits.max_total_bytes) {
      error_ = "the archive holds more than " + std::to_string(limits.max_entries) + " entries or " +
               std::to_string(limits.max_total_bytes) + " bytes";
      return ProcessResultCode(unrar::ERAR_ECREATE);
    }
  }
  if (result != unrar::ERAR_END_ARCHIVE) {
    error_ = "cannot read the archive's headers: " + unrar::RARGetErrorText(archive.handle);
    // A header read that stops early gives 5, or 14 when a password is missing.
    return result == unrar::ERAR_MISSING_PASSWORD ? ProcessResultCode(result) : 5;
  }
  total_bytes_ = total;
  // The scanned total travels as the event's lParam.
  win::PostMessageW(owner_, WM_INSTALLER_EVENT, INSTALLER_EVENT_SCANNED, static_cast<win::LPARAM>(total));
  return 0;
}

int ExtractionState::ExtractArchive(const std::string& archive_path) {
  unrar::OpenArchiveData data;
  data.archive_name = archive_path;
  data.open_mode = unrar::RAR_OM_EXTRACT;
  data.comment_buffer_size = 16384;
  data.callback = OnUnrarProgress;
  OpenArchive archive{unrar::RAROpenArchiveEx(data)};
  if (archive.handle == nullptr) {
    error_ = "cannot open the archive " + archive_path + " (open result " + std::to_string(data.open_result) + ")";
    return OpenResultCode(data.open_result == 0 ? unrar::ERAR_UNKNOWN : data.open_result);
  }
  // The callback is set again, with this object as user data, so the extracted bytes are counted
  // into bytes_done_.
  unrar::RARSetCallback(archive.handle, OnUnrarProgress, reinterpret_cast<std::intptr_t>(this));
  bytes_done_ = 0;
  unrar::HeaderData header;
  int code = 0;
  int result;
  while ((result = unrar::RARReadHeader(archive.handle, &header)) == unrar::ERAR_SUCCESS) {
    const int processed = unrar::RARProcessFile(archive.handle, unrar::RAR_EXTRACT, target_folder_, "");
    if (processed != unrar::ERAR_SUCCESS) {
      // A failure while cancelled reports code 1 and "cancelled" instead of unrar's error.
      code = cancelled_ ? 1 : ProcessResultCode(processed);
      error_ = cancelled_ ? "cancelled" : unrar::RARGetErrorText(archive.handle);
      break;
    }
    // Only files are recorded; directory entries are not added to the list.
    if ((header.flags & unrar::RHDF_DIRECTORY) == 0) unpacked_files_.push_back(header.file_name);
    total_percentage_ = TotalPercentage(bytes_done_, total_bytes_);
    win::PostMessageW(owner_, WM_INSTALLER_EVENT, INSTALLER_EVENT_PERCENT, total_percentage_);
  }
  // Only the end of the archive ends a complete extraction: a header that cannot be read
  // (damage, a missing volume) is a failure.
  if (code == 0 && result != unrar::ERAR_END_ARCHIVE) {
    code = result == unrar::ERAR_MISSING_PASSWORD ? 14 : 5;
    error_ = "cannot read the archive's headers: " + unrar::RARGetErrorText(archive.handle);
  }
  if (code != 0) {
    // On any failure, what this extraction created is removed and the file list is cleared, so no
    // partial list survives.
    unrar::RARRemoveCreated(archive.handle);
    unpacked_files_.clear();
  }
  return code;
}

void ExtractThreadProc(ExtractionState* state) {
  const int code = state->ExtractArchive(state->archive_path());
  // A cancel is not logged as an error, but it is still posted as an extract error.
  if (code != 0 && !state->cancelled())
    LOG(ERROR) << "Caskel: unpacking " << state->archive_path() << " into " << state->target_folder()
               << " failed (code " << code << "): " << state->error()
               << "; what was unpacked has been removed";
  // Code 0 posts INSTALLER_EVENT_DONE, and any other code posts INSTALLER_EVENT_EXTRACT_ERROR with
  // the code as lParam.
  win::PostMessageW(state->owner(), WM_INSTALLER_EVENT,
                    code == 0 ? INSTALLER_EVENT_DONE : INSTALLER_EVENT_EXTRACT_ERROR, code);
}

}  // namespace installers::rar
