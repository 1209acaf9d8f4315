/*
 * Runs the modal cloud-save window of one game. InitWindow looks up the skin's controls, asks the
 * engine for the local backup and the backup list, picks the no-backup or the backups view and
 * starts a 500 ms poll timer. A click starts a backup or a cloud or local restore on the engine
 * and disables the close button. Each timer tick reads the engine's state and either draws
 * progress or, on a final state, posts a WM_CLOUD_* message to the window and resets the view.
 * That message is handled later as the outcome text. While the close button is disabled, WM_CLOSE
 * is swallowed, so the window stays open while the engine works.
 */
#include "ui/tools/cloud_archive.h"

#include <glog/logging.h>

#include "foundation/text_conversions.h"
#include "platform/win/message_timers.h"
#include "ui/tools/modal_popup.h"

namespace client_ui {
namespace {

// Maps an outcome message and its success flag to the text for outcomeLabel. The
// nothing-to-back-up message has one text whatever the flag, and any other message gives an empty
// string.
std::wstring OutcomeText(ui::UINT message, bool success) {
  switch (message) {
    case WM_CLOUD_NOTHING_TO_BACK_UP:
      return L"没有可以上传的存档";
    case WM_CLOUD_UPLOAD_ENDED:
      return success ? L"存档已上传到云端" : L"上传失败，云端存档保持不变";
    case WM_CLOUD_RESTORE_ENDED:
    case WM_CLOUD_LOCAL_RESTORE_ENDED:
      return success ? L"存档已恢复到游戏" : L"恢复失败，游戏存档保持不变";
    default:
      return L"";
  }
}

// These three helpers skip null controls, since FindControl leaves a member null when the skin has
// no control of that name.
void Show(ui::Control* control, bool visible) {
  if (control != nullptr) control->SetVisible(visible);
}

void Enable(ui::Control* control, bool enabled) {
  if (control != nullptr) control->SetEnabled(enabled);
}

void SetText(ui::Control* control, const std::wstring& text) {
  if (control != nullptr) control->SetText(text);
}

}  // namespace

// Both constructors build the engine from the game's id, the user id and the base folder, and keep
// a copy of the game info; the second one also hands the options to the engine.
CloudArchive::CloudArchive(const games::GameInfo& game, const std::string& userId,
                           const std::string& baseFolder)
    : engine_(std::make_unique<webservices::CloudSaveEngine>(game.id, userId, baseFolder)),
      game_(game) {}

CloudArchive::CloudArchive(const games::GameInfo& game, const std::string& userId,
                           const std::string& baseFolder, webservices::CloudSaveOptions options)
    : engine_(std::make_unique<webservices::CloudSaveEngine>(game.id, userId, baseFolder,
                                                             std::move(options))),
      game_(game) {}

CloudArchive::~CloudArchive() = default;

// The folder every backup reads and every restore writes, taken from the game info on each call.
std::string CloudArchive::SaveFolder() const { return game_.SaveDataFolderPath(); }

void CloudArchive::InitWindow() {
  ui::PaintManager& pm = GetPaintManager();
  closeButton = pm.FindControl(L"closeButton");
  btnUpMin = pm.FindControl(L"btnUpMin");
  btnUpBig = pm.FindControl(L"btnUpBig");
  btnDownLoad = pm.FindControl(L"btnDownLoad");
  noCloudArchiveTipsLabel1 = pm.FindControl(L"noCloudArchiveTipsLabel1");
  noCloudArchiveTipsLabel2 = pm.FindControl(L"noCloudArchiveTipsLabel2");
  noCloudArchiveTipsLabel3 = pm.FindControl(L"noCloudArchiveTipsLabel3");
  gamenamelabel = pm.FindControl(L"gamenamelabel");
  ProgressValue = pm.FindControl(L"ProgressValue");
  uploadingTips = pm.FindControl(L"uploadingTips");
  gameIcon = pm.FindControl(L"gameIcon");
  localBackupTipLabel = pm.FindControl(L"localBackupTipLabel");
  localBackupTimeLabel = pm.FindControl(L"localBackupTimeLabel");
  restoreLocalBackupButton = pm.FindControl(L"restoreLocalBackupButton");
  upprogress = pm.FindControlAs<ui::Progress>(L"upprogress");

  Show(btnUpBig, false);
  Show(btnDownLoad, false);
  Show(noCloudArchiveTipsLabel1, true);
  Show(uploadingTips, false);
  Show(gameIcon, true);
  Show(ProgressValue, false);
  SetText(gamenamelabel, L"《" + game_.gameName + L"》 - 存档");
  if (gameIcon != nullptr && !game_.icon.filePath.empty()) {
    gameIcon->SetBkImage(L"file='" + game_.icon.filePath + L"'");
  }
  // The list request waits for its reply here, as the window shows what it finds.
  engine_->FindLocalBackup();
  engine_->QueryBackupList();
  // With the state at idle, each poll tick calls ResetView rather than ShowProgress until a
  // transfer is started.
  engine_->set_state(webservices::kCloudSaveIdle);
  // An empty remote list leaves only the upload button; any remote entry gives the backups view.
  if (engine_->GetBackupList()->remote.empty()) {
    ShowNoBackup();
  } else {
    ShowBackups();
  }
  Enable(closeButton, true);
  if (upprogress != nullptr) upprogress->SetValue(0);
  // Ticks every 500 ms; HandleCustomMessage matches this timer id and calls OnPollTimer.
  win::SetTimer(hwnd_, TIMER_CLOUD_POLL, 500);
}

// Upload-only view: btnUpMin is the one action, and the three backup buttons are hidden and also
// disabled.
void CloudArchive::ShowNoBackup() {
  Show(btnUpMin, true);
  Enable(btnUpMin, true);
  for (ui::Control* label : {noCloudArchiveTipsLabel1, noCloudArchiveTipsLabel2, noCloudArchiveTipsLabel3}) {
    Show(label, true);
  }
  Show(uploadingTips, false);
  if (upprogress != nullptr) upprogress->SetValue(0);
  SetText(ProgressValue, L"");
  Show(localBackupTipLabel, false);
  Show(localBackupTimeLabel, false);
  for (ui::Control* button : {btnUpBig, btnDownLoad, restoreLocalBackupButton}) {
    Show(button, false);
    Enable(button, false);
  }
  Enable(closeButton, true);
}

// Backups view: btnUpBig and btnDownLoad take the place of btnUpMin. The local-restore button is
// always shown but is enabled only when the engine found a local zip.
void CloudArchive::ShowBackups() {
  const auto info = engine_->GetBackupList();
  for (ui::Control* label : {noCloudArchiveTipsLabel1, noCloudArchiveTipsLabel2, noCloudArchiveTipsLabel3}) {
    Show(label, false);
  }
  Show(uploadingTips, true);
  SetText(uploadingTips, L"最后存档时间");
  if (upprogress != nullptr) upprogress->SetValue(0);
  Show(ProgressValue, true);
  Show(btnUpMin, false);
  for (ui::Control* button : {btnUpBig, btnDownLoad}) {
    Show(button, true);
    Enable(button, true);
  }
  Show(localBackupTipLabel, true);
  Show(localBackupTimeLabel, true);
  Show(restoreLocalBackupButton, true);
  Enable(restoreLocalBackupButton, !info->localZipPath.empty());
  Enable(closeButton, true);
  // ProgressValue is reused here to show the time of the first remote entry, converted from UTF-8.
  SetText(ProgressValue, info->remote.empty() ? L"" : foundation::Utf8ToWide(info->remote.front().time));
}

// Re-reads the engine's backup list on each call, so the view follows the list as it is now. It
// also puts the state back to idle, which is how OnPollTimer reports each final state only once.
void CloudArchive::ResetView() {
  engine_->set_state(webservices::kCloudSaveIdle);
  if (engine_->GetBackupList()->remote.empty()) {
    ShowNoBackup();
  } else {
    ShowBackups();
  }
  Enable(closeButton, true);
  if (upprogress != nullptr) upprogress->SetValue(0);
}

// With close disabled, WM_CLOSE is ignored until ResetView enables it again. If the engine refuses
// the start, only a warning is logged, and the next idle tick resets the view.
void CloudArchive::StartBackup() {
  Enable(restoreLocalBackupButton, false);
  Show(ProgressValue, true);
  Show(uploadingTips, true);
  SetText(uploadingTips, L"正在上传到云端");
  Show(gameIcon, true);
  Show(noCloudArchiveTipsLabel1, false);
  Enable(closeButton, false);
  // outcomeLabel is not kept in a member. It is looked up on each use and cleared, so an earlier
  // outcome does not stay visible during a new run.
  SetText(GetPaintManager().FindControl(L"outcomeLabel"), L"");
  if (!engine_->StartBackup(SaveFolder())) {
    LOG(WARNING) << "Cloud save of game " << game_.id << ": a transfer is still running";
  }
}

// local restores from the local backup; otherwise backup index 0 of the cloud list is restored.
void CloudArchive::StartRestore(bool local) {
  for (ui::Control* control : {closeButton, btnDownLoad, btnUpBig, restoreLocalBackupButton}) {
    Enable(control, false);
  }
  Show(noCloudArchiveTipsLabel1, false);
  Show(uploadingTips, true);
  Enable(uploadingTips, true);
  SetText(uploadingTips, L"正在下载存档到游戏");
  SetText(GetPaintManager().FindControl(L"outcomeLabel"), L"");
  const bool started = local ? engine_->StartLocalRestore(SaveFolder())
                             : engine_->StartRestore(0, SaveFolder());
  // A restore that did not start goes straight back to the idle view, which enables close again.
  if (!started) {
    LOG(WARNING) << "Cloud save of game " << game_.id << ": the restore did not start";
    ResetView();
  }
}

// Takes progress as a fraction: 0.4567 gives percent 45, and tenths is 456 % 10 = 6, so the label
// reads "45.6%".
void CloudArchive::ShowProgress(float progress) {
  const int percent = static_cast<int>(progress * 100);
  const int tenths = static_cast<int>(progress * 1000) % 10;
  if (upprogress != nullptr) upprogress->SetValue(percent);
  SetText(ProgressValue, std::to_wstring(percent) + L"." + std::to_wstring(tenths) + L"%");
}

void CloudArchive::OnPollTimer() {
  using namespace webservices;
  const int state = engine_->state();
  // The outcome is posted rather than shown here, so ShowOutcome runs later from the message
  // queue; wParam is 1 for success.
  auto finish = [&](ui::UINT message, bool success) {
    PostMessage(message, success ? 1 : 0, 0);
    ResetView();
  };
  switch (state) {
    case kCloudSaveIdle:
      ResetView();
      break;
    // These numbered states only move the bar and percentage; the local-restore state leaves the
    // view as it is.
    case 1: case 2: case 3: case 4: case 5: case 7:
      ShowProgress(engine_->progress());
      break;
    case kCloudSaveRestoringLocal:
      break;
    case kCloudSaveUploadDone: finish(WM_CLOUD_UPLOAD_ENDED, true); break;
    case kCloudSaveCloudRestoreDone: finish(WM_CLOUD_RESTORE_ENDED, true); break;
    case kCloudSaveLocalRestoreDone: finish(WM_CLOUD_LOCAL_RESTORE_ENDED, true); break;
    case kCloudSaveUploadFailed: finish(WM_CLOUD_UPLOAD_ENDED, false); break;
    case kCloudSaveCloudRestoreFailed: finish(WM_CLOUD_RESTORE_ENDED, false); break;
    case kCloudSaveLocalRestoreFailed: finish(WM_CLOUD_LOCAL_RESTORE_ENDED, false); break;
    // Nothing to back up is posted as a failure, so ShowOutcome logs it as a warning.
    case kCloudSaveNothingToBackUp: finish(WM_CLOUD_NOTHING_TO_BACK_UP, false); break;
    default:
      break;
  }
}

// Keeps the text in outcome_ and, on failure, logs it with the save folder, converted from ANSI
// through wide to UTF-8.
void CloudArchive::ShowOutcome(ui::UINT message, bool success) {
  outcome_ = OutcomeText(message, success);
  if (!success) {
    LOG(WARNING) << "Cloud save of game " << game_.id << " ended without success: "
                 << foundation::WideToUtf8(outcome_) << " (message " << message << ", save folder \""
                 << foundation::WideToUtf8(foundation::AnsiToWide(SaveFolder())) << "\")";
  }
  SetText(GetPaintManager().FindControl(L"outcomeLabel"), outcome_);
}

void CloudArchive::Notify(ui::Notification& notification) {
  // Only clicks with a sender are handled; every other notification is ignored.
  if (notification.type != ui::notify::kClick || notification.sender == nullptr) return;
  ui::Control* sender = notification.sender;
  if (sender == closeButton) {
    Close(1);
  } else if (sender == btnUpBig) {
    // Both backup-view buttons are disabled before the upload starts, so a second click cannot
    // start another operation.
    Enable(btnDownLoad, false);
    Enable(btnUpBig, false);
    StartBackup();
  } else if (sender == btnUpMin) {
    Enable(btnUpMin, false);
    StartBackup();
  } else if (sender == btnDownLoad) {
    StartRestore(false);
  } else if (sender == restoreLocalBackupButton) {
    StartRestore(true);
  }
}

ui::LRESULT CloudArchive::HandleCustomMessage(ui::UINT message, ui::WPARAM wparam, ui::LPARAM,
                                              bool& handled) {
  handled = false;
  // Only this timer id is taken; other timers fall through to the base class.
  if (message == win::WM_TIMER && wparam == TIMER_CLOUD_POLL) {
    handled = true;
    OnPollTimer();
  } else if (message >= WM_CLOUD_NOTHING_TO_BACK_UP && message <= WM_CLOUD_LOCAL_RESTORE_ENDED) {
    handled = true;
    ShowOutcome(message, wparam == 1);
  } else if (message == win::WM_CLOSE && closeButton != nullptr && !closeButton->IsEnabled()) {
    // Busy: the engine's worker is still running.
    handled = true;
  }
  return 0;
}

void ShowCloudArchive(const games::GameInfo& game, const std::string& userId,
                      const std::string& baseFolder, win::HWND owner) {
  // The window deletes itself when it is destroyed, also when its creation fails.
  auto* window = new CloudArchive(game, userId, baseFolder);
  // A false result from RunModalPopup is only logged.
  if (!RunModalPopup(*window, owner)) LOG(ERROR) << "The cloud-save window could not be made";
}

}  // namespace client_ui
