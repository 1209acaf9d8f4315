/*
 * Drives one game install from a window: InitWindow starts the pre-scan on a worker thread, and
 * the ExtractionState posts WM_INSTALLER_EVENT messages back, which OnInstallMessage handles on
 * the window's thread. SCANNED leads to StartExtraction, which checks the drive's free space and
 * starts ExtractThreadProc; DONE leads to OnExtracted, which records the game, makes the shortcut
 * and ends the message loop. The pre-scan and the extraction both run in thread_, one after the
 * other, so each handler joins it before reusing it or finishing. The worker only holds a raw
 * pointer to state_, which must therefore outlive it; the destructor's StopInstall cancels and
 * joins first. RunCaskel checks the arguments, measures the target drive's free space and creates
 * the window.
 */
#include "installers/rar/unrar_game_window.h"

#include <glog/logging.h>

#include "foundation/app_folders.h"
#include "foundation/file_helpers.h"
#include "foundation/installer_record.h"
#include "foundation/text_conversions.h"
#include "installers/common/desktop_shortcut.h"
#include "installers/common/finish_notice.h"
#include "installers/common/game_key.h"
#include "installers/common/installer_messages.h"
#include "platform/ui/notification.h"
#include "platform/ui/paint_manager.h"
#include "platform/win/file_system.h"
#include "platform/win/message_queue.h"
#include "platform/win/window_manager.h"

namespace installers::rar {

// An ownerless state keeps state_ non-null from the start; InitWindow replaces it with one bound
// to the window handle, since messages to a null owner reach no window.
UnRarGameWindow::UnRarGameWindow() : state_(std::make_unique<ExtractionState>(nullptr)) {}

UnRarGameWindow::~UnRarGameWindow() { StopInstall(); }

void UnRarGameWindow::StopInstall() {
  // Cancel before join, so a running extraction stops at its next block instead of the join
  // waiting for the whole archive.
  if (state_) state_->Cancel();
  if (thread_.joinable()) thread_.join();
}

void UnRarGameWindow::InitWindow() {
  InitCommonControls();
  // Must precede the thread below, which captures state_.get(); replacing state_ later would leave
  // the worker with a destroyed object.
  state_ = std::make_unique<ExtractionState>(GetHWND());
  // The pre-scan walks every header of the archive: on a thread of its own, not the window's.
  thread_ = std::thread([state = state_.get(), archive = slots_[1]] {
    const int code = state->ScanArchive(archive);
    if (code != 0) {
      LOG(ERROR) << "Caskel: " << state->error();
      win::PostMessageW(state->owner(), WM_INSTALLER_EVENT, INSTALLER_EVENT_SCAN_FAILED, code);
    }
  });
}

void UnRarGameWindow::StartExtraction(std::uint64_t total_bytes) {
  // Assigning to a still-joinable std::thread calls std::terminate, so the finished scan thread is
  // joined before thread_ is reused below.
  if (thread_.joinable()) thread_.join();  // the pre-scan's thread
  // Example: an archive of 5.5 GiB needs 6; with 5.9 GiB free, free_gib_ is 5 (rounded down in
  // RunCaskel) and the install is refused.
  const std::uint64_t needed = NeededGiB(total_bytes);
  if (free_gib_ < needed) {
    idle_ = true;
    LOG(ERROR) << "Caskel: not enough space for " << slots_[1] << ": " << needed
               << " GiB needed on the drive of " << slots_[2] << ", " << free_gib_ << " GiB free";
    SetStatusText(L"磁盘空间不足，无法安装");
    return;
  }
  idle_ = false;
  SetStatusText(L"请稍等正在安装中......");
  // Taken before anything is unpacked, so OnExtracted can tell whether this extraction created the
  // folder.
  folder_existed_ = win::IsExistingFolder(foundation::AnsiToWide(slots_[2]));
  state_->SetPaths(slots_[1], slots_[2]);
  thread_ = std::thread(ExtractThreadProc, state_.get());
}

void UnRarGameWindow::OnExtracted() {
  if (thread_.joinable()) thread_.join();
  if (!WriteGamePath(slots_[2], slots_[4]))
    LOG(WARNING) << "Caskel: cannot record the game folder under " << GameKeyName(slots_[4]);
  // True only when the folder was absent before the extraction and exists now.
  const bool created = !folder_existed_ && win::IsExistingFolder(foundation::AnsiToWide(slots_[2]));
  if (!WriteInstallRecord(slots_[4], created, state_->unpacked_files()))
    LOG(WARNING) << "Caskel: cannot record what was unpacked under " << GameKeyName(slots_[4]);
  // The record no package can write, and the marker of a folder it made: an uninstall takes
  // the folder whole only where both agree.
  if (!WriteOwnInstallRecord(slots_[2], slots_[4], created, state_->unpacked_files()))
    LOG(WARNING) << "Caskel: cannot record or mark the install in " << slots_[2]
                 << "; its uninstall removes no more than the unpacked files";
  if (!CreateDesktopShortcut(foundation::AnsiToWide(slots_[3]), foundation::AnsiToWide(slots_[4]),
                             foundation::AnsiToWide(slots_[6])))
    LOG(WARNING) << "Caskel: cannot put the shortcut of " << slots_[3] << " on the desktop";
  SetControlVisible(min_button_, false);
  SetControlVisible(check_button_, false);
  SetControlVisible(run_button_, false);
  MarkInstalled();
  SetStatusText(L"恭喜您安装完成");
  SetBar(100);
  SetPercentageLabel(L"100%");
  ShowWindow(true, true);
  idle_ = true;
  // Failing to reach the main window is only logged; the install itself is complete.
  if (!PostInstallerDone(slots_[4]))
    LOG(INFO) << "Caskel: no main window to tell that game " << slots_[4] << " is installed";
  // Ends the message loop that RunInstallerWindow runs.
  win::PostQuitMessage(0);
}

// Runs on the window's thread for every event a worker posts; `value` is the total for SCANNED,
// the percentage for PERCENT and the result code for the two failures.
ui::LRESULT UnRarGameWindow::OnInstallMessage(ui::WPARAM code, ui::LPARAM value) {
  switch (code) {
    case INSTALLER_EVENT_SCANNED:
      StartExtraction(static_cast<std::uint64_t>(value));
      break;
    case INSTALLER_EVENT_SCAN_FAILED:
      if (thread_.joinable()) thread_.join();
      SetStatusText(L"安装包无法读取，请重新下载");
      break;
    case INSTALLER_EVENT_PERCENT:
      SetBar(static_cast<int>(value));
      SetPercentageLabel(PercentageText(static_cast<int>(value)));
      break;
    case INSTALLER_EVENT_DONE:
      OnExtracted();
      break;
    case INSTALLER_EVENT_EXTRACT_ERROR:
      if (thread_.joinable()) thread_.join();
      idle_ = true;
      // After Cancel the extraction also ends with an error, and the failure text is left out.
      if (!state_->cancelled()) SetStatusText(L"安装失败，请关闭后重试");
      break;
    default:
      break;
  }
  return 1;
}

int RunCaskel(const std::vector<std::string>& arguments) {
  // Element 0 is the program, so six arguments make seven elements.
  if (arguments.size() < 7) {
    LOG(ERROR) << "Caskel: expects six arguments (archive, game folder, name, game id, picture, "
                  "game program), got "
               << (arguments.empty() ? 0 : arguments.size() - 1);
    return 0;
  }
  const std::string& target = arguments[2];
  // Takes the text before the first ':', e.g. "D:\Games\X" gives "D:\"; without a ':' the whole
  // folder text is used.
  const std::wstring drive = foundation::AnsiToWide(target.substr(0, target.find(':'))) + L":\\";
  std::uint64_t free_bytes = 0;
  // On failure free_bytes stays 0, and since at least 1 GiB is always needed, every extraction is
  // then refused for lack of space.
  if (!foundation::GetDriveFreeBytes(drive, free_bytes))
    LOG(WARNING) << "Caskel: cannot tell the free space of " << foundation::WideToUtf8(drive);
  UseUnpackedSkins();
  auto* window = new UnRarGameWindow();
  window->SetFreeGiB(free_bytes >> 30);
  window->SetArguments(arguments);
  if (window->Create(nullptr, L"", kInstallerWindowStyle, kInstallerWindowExStyle) == nullptr) {
    LOG(ERROR) << "Caskel: cannot create its window, nothing installed (is the skin Caskel\\Caskel.xml under "
               << foundation::WideToUtf8(ui::PaintManager::GetResourcePath()) << "?)";
    // The window never existed, so OnFinalMessage, which otherwise deletes it, will not run.
    delete window;
    return kExitNoWindow;
  }
  return RunInstallerWindow(window);
}

}  // namespace installers::rar
