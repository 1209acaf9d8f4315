/*
 * Runs the update dialog. Create shows the window, stores its handle in the shared state and
 * starts the worker, and the worker's custom messages are mapped to handlers in
 * HandleCustomMessage. Once downloading begins, a timer polls the downloader and shows its
 * progress. When the transfer stops, fails or finishes, the timer hands the file to
 * RunInstallerLater. OnQuit ends the dialog: guarded by ended_, it stops the timer, releases the
 * downloader while keeping its data, destroys the window and posts the quit message that ends
 * RunMessageLoop.
 */
#include "updater/update_dialog.h"

#include <glog/logging.h>

#include <cstdio>

#include "foundation/text_conversions.h"
#include "platform/win/message_queue.h"
#include "platform/win/message_timers.h"
#include "platform/win/window_manager.h"
#include "foundation/common_msgbox.h"
#include "updater/installer_runner.h"
#include "updater/update_messages.h"
#include "updater/update_worker.h"

namespace updater {

std::wstring PercentText(int percent) {
  wchar_t text[16];
  // At least two digits are shown: 5 appears as "05%" and 100 as "100%".
  std::swprintf(text, 16, L"%02d%%", percent);
  return text;
}

// Empty starters fall back to StartUpdateWorker and StartMainProgram.
CParvoloUpdateDlg::CParvoloUpdateDlg(std::shared_ptr<UpdateTaskState> state, WorkerStarter start_worker,
                                     MainProgramStarter start_main)
    : state_(std::move(state)),
      start_worker_(start_worker ? std::move(start_worker) : WorkerStarter(StartUpdateWorker)),
      start_main_(start_main ? std::move(start_main) : MainProgramStarter(StartMainProgram)) {}

CParvoloUpdateDlg::~CParvoloUpdateDlg() {
  if (hwnd_ != nullptr) win::DestroyWindow(hwnd_);
}

bool CParvoloUpdateDlg::Create() {
  const ui::DWORD style = ui::WS_POPUP | ui::WS_VISIBLE | ui::WS_CAPTION | ui::WS_SYSMENU;
  if (WindowImplBase::Create(nullptr, kUpdateCaption, style, 0) == nullptr) return false;
  CenterWindow();
  ShowWindow(true);
  // The handle is stored before the worker starts, so every message the worker posts has a window
  // to go to.
  state_->dialog = hwnd_;
  start_worker_(state_);
  return true;
}

int CParvoloUpdateDlg::RunMessageLoop() {
  win::MSG msg;
  int got = 0;
  // GetMessageW returns -1 on error, which also ends the loop and gives 0; on WM_QUIT it returns
  // 0, and the quit code from wParam is returned.
  while ((got = win::GetMessageW(&msg, nullptr, 0, 0)) > 0) {
    win::TranslateMessage(&msg);
    win::DispatchMessageW(&msg);
  }
  return got == 0 ? static_cast<int>(msg.wParam) : 0;
}

void CParvoloUpdateDlg::InitWindow() {
  ui::PaintManager& pm = GetPaintManager();
  progress_ = pm.FindControlAs<ui::Progress>(L"progress");
  version_label_ = pm.FindControlAs<ui::Label>(L"versionLabel");
  percent_label_ = pm.FindControlAs<ui::Label>(L"percentLabel");
  title_label_ = pm.FindControlAs<ui::Label>(L"programLabel");
  caption_label_ = pm.FindControlAs<ui::Label>(L"captionLabel");
  if (progress_ != nullptr) {
    progress_->SetMinValue(0);
    progress_->SetMaxValue(100);
    progress_->SetValue(0);
  }
  if (caption_label_ != nullptr) caption_label_->SetText(kUpdateCaption);
  if (title_label_ != nullptr) title_label_->SetText(kUpdateProgramTitle);
}

ui::LRESULT CParvoloUpdateDlg::HandleCustomMessage(ui::UINT message, ui::WPARAM wparam, ui::LPARAM, bool& handled) {
  handled = true;
  switch (message) {
    case win::WM_TIMER:
      // Other timer ids fall through to the end, where handled is reset to false.
      if (wparam != TIMER_DOWNLOAD_PROGRESS) break;
      OnTimer();
      return 0;
    case win::WM_CLOSE:
      OnClose();
      return 0;
    case WM_UPDATE_VERSION:
      // The worker passes the version text as a pointer in wParam; a null pointer is ignored.
      OnShowVersion(reinterpret_cast<const wchar_t*>(wparam));
      return 0;
    case WM_UPDATE_NOT_NEEDED:
    // Both "no update needed" and a failure continue into the main program.
    case WM_UPDATE_FAILED:
      OnStartMainAndQuit();
      return 0;
    case WM_UPDATE_DOWNLOADING:
      OnStartProgressTimer();
      return 0;
    case WM_UPDATE_INSTALLER_STARTED:
      OnQuit();
      return 0;
    default:
      break;
  }
  handled = false;
  return 0;
}

bool CParvoloUpdateDlg::ResponseDefaultKeyEvent(ui::WPARAM key) {
  // Enter and Escape end the dialog without the question.
  if (key == static_cast<ui::WPARAM>(ui::VK_ESCAPE) || key == static_cast<ui::WPARAM>(ui::VK_RETURN)) {
    // The transfer is stopped before OnQuit releases the downloader.
    StopDownloadTimer();
    if (state_->downloader) state_->downloader->Stop(0);
    OnQuit();
    return true;
  }
  return false;
}

void CParvoloUpdateDlg::OnShowVersion(const wchar_t* version) {
  if (version_label_ != nullptr && version != nullptr) version_label_->SetText(version);
}

void CParvoloUpdateDlg::OnStartProgressTimer() {
  win::SetTimer(hwnd_, TIMER_DOWNLOAD_PROGRESS, kDownloadProgressMs);
}

void CParvoloUpdateDlg::StopDownloadTimer() {
  if (hwnd_ != nullptr) win::KillTimer(hwnd_, TIMER_DOWNLOAD_PROGRESS);
}

void CParvoloUpdateDlg::OnTimer() {
  httpdl::Downloader* downloader = state_->downloader.get();
  // Without a downloader the label shows "00%" and the method returns after the display update.
  const int percent = downloader != nullptr ? static_cast<int>(downloader->GetPercentDone()) : 0;
  if (percent_label_ != nullptr) percent_label_->SetText(PercentText(percent));
  if (progress_ != nullptr) progress_->SetValue(percent);
  if (downloader == nullptr) return;
  const int download_state = downloader->GetState();
  // A download stopped by the close question goes on once its transfer has wound down.
  if (resume_pending_) {
    // While the transfer is still stopping, the resume waits for the next tick.
    if (download_state == httpdl::kStateStopping) return;
    resume_pending_ = false;
    // A successful resume keeps the download going. A stopped download that will not resume, or
    // any other state, goes on to the end checks below.
    if (download_state == httpdl::kStateStopped && downloader->Resume()) return;
  }
  // Only a stopped, failed or finished download ends the polling; a download that is still running
  // returns here on every tick.
  if (download_state != httpdl::kStateStopped && download_state != httpdl::kStateError &&
      download_state != httpdl::kStateFinished)
    return;
  FinishedDownload download;
  download.state = download_state;
  download.file = downloader->FilePath();
  // The partial file is the final path with ".part" appended, so DeleteDownload can remove both.
  download.partial = download.file;
  download.partial += ".part";
  download.size = downloader->GetFileSize();
  if (download_state != httpdl::kStateFinished)
    LOG(ERROR) << "the installer download ended in state " << download_state << ": " << downloader->ErrorText();
  // The downloader is released with its files kept and then dropped, so a later tick finds no
  // downloader and cannot hand the file over twice.
  downloader->Release(httpdl::kReleaseKeep);
  state_->downloader.reset();
  state_->download_finished = true;
  // A stopped or failed download is refused by CheckDownloadedInstaller on that thread, and the
  // dialog then gets WM_UPDATE_FAILED.
  RunInstallerLater(state_, download);
  StopDownloadTimer();
}

void CParvoloUpdateDlg::OnClose() {
  StopDownloadTimer();
  // The download is stopped while the question is open.
  if (state_->downloader) state_->downloader->Stop(0);
  const int answer = client_ui::ShowChoiceBox(kSkipUpdateQuestion, L"是", L"否", hwnd_);
  // Confirming skips the update without starting the main program.
  if (answer == client_ui::kMessageBoxOk) {
    LOG(INFO) << "the update was skipped by the user";
    OnQuit();
    return;
  }
  OnStartProgressTimer();
  // When the immediate resume fails, resume_pending_ makes OnTimer retry once the transfer has
  // wound down.
  if (state_->downloader) resume_pending_ = !state_->downloader->Resume();
  // When the download had already ended before the question, declining continues straight into the
  // main program.
  if (state_->download_finished) OnStartMainAndQuit();
}

void CParvoloUpdateDlg::OnStartMainAndQuit() {
  // ended_ stops a late message from starting the main program again after the dialog has ended.
  if (ended_) return;
  start_main_();
  OnQuit();
}

void CParvoloUpdateDlg::OnQuit() {
  if (ended_) return;
  ended_ = true;
  StopDownloadTimer();
  // The dialog's end stops a running transfer; its data stays for a later run.
  if (state_->downloader) {
    state_->downloader->Release(httpdl::kReleaseKeep);
    state_->downloader.reset();
  }
  if (hwnd_ != nullptr) win::DestroyWindow(hwnd_);
  // The quit message ends RunMessageLoop with exit code 0.
  win::PostQuitMessage(0);
}

}  // namespace updater
