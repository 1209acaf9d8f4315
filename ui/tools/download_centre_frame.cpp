/*
 * Runs the download centre window: two tab options over one CDownloadLayout list. One tab shows
 * running and then queued downloads, the other shows finished ones, and each row is keyed by a
 * task key that is looked up in GameManagement. Timers keep the list current: every second the
 * progress, pause buttons and install states, and every minute the remaining-time tooltips. Notify
 * routes row buttons by control name to methods that confirm, log, hand the task to the
 * DownloadCentre's async calls and drop the row. The centre's posted messages switch to the
 * finished tab or refresh counts and install states.
 */
#include "ui/tools/download_centre_frame.h"

#include <glog/logging.h>

#include <vector>

#include "foundation/safe_sprintf.h"
#include "foundation/setting_store.h"
#include "foundation/text_conversions.h"
#include "games/client_core.h"
#include "games/game_registry.h"
#include "foundation/main_window_messages.h"
#include "platform/win/message_queue.h"
#include "platform/win/message_timers.h"
#include "foundation/common_msgbox.h"
#include "ui/tools/modal_popup.h"
#include "ui/tools/setting_window.h"
#include "webservices/service_urls.h"

namespace client_ui {
namespace {

// The endpoint setting of the HTTP web seed that speeds up a VIP user's download.
constexpr char kVipWebSeedUrl[] = "VipWebSeedUrl";

// Copies the set's keys, in the set's order, into a vector for the row loops.
std::vector<std::string> Keys(const games::TaskKeySet& set) { return {set.begin(), set.end()}; }

// "<key> (<name>)" for the log.
std::string TaskName(const games::DownloadTaskInfo& task) {
  return task.taskID + " (" + foundation::WideToUtf8(task.productName) + ")";
}

}  // namespace

// isVip is read from setup_ after the move, which needs setup_ to be declared before isVip in the
// class.
CDownloadCenterFrame::CDownloadCenterFrame(DownloadCentreFrameSetup setup)
    : setup_(std::move(setup)), isVip(setup_.isVip) {}

// The skin builds a custom control only for the class name DownloadLayout; nullptr leaves every
// other class to the default factory.
std::unique_ptr<ui::Control> CDownloadCenterFrame::CreateControl(std::wstring_view class_name) {
  if (class_name == L"DownloadLayout") return std::make_unique<CDownloadLayout>();
  return nullptr;
}

void CDownloadCenterFrame::InitWindow() {
  ui::PaintManager& pm = GetPaintManager();
  closeButton = pm.FindControl(L"closeButton");
  downloadingOption = pm.FindControlAs<ui::Option>(L"downloadingOption");
  downloadCompleteOption = pm.FindControlAs<ui::Option>(L"downloadCompleteOption");
  downloadSet = pm.FindControl(L"downloadSet");
  downloadList = pm.FindControlAs<CDownloadLayout>(L"downloadList");
  DownloadFrame = pm.FindControl(L"DownloadFrame");
  checkall = pm.FindControlAs<ui::Option>(L"checkall");
  deletecheck = pm.FindControl(L"deletecheck");
  if (downloadList != nullptr) downloadList->SetFrame(this);
  if (downloadingOption != nullptr) {
    const ui::Rect& pos = downloadingOption->GetPos();
    // Keeps a fixed left padding (70 here, 40 below) and the right and bottom from the option's
    // position.
    downloadingOption->SetTextPadding({70, 0, pos.right, pos.bottom});
  }
  if (downloadCompleteOption != nullptr) {
    const ui::Rect& pos = downloadCompleteOption->GetPos();
    downloadCompleteOption->SetTextPadding({40, 0, pos.right, pos.bottom});
  }
  // Rows are filled before ShowDownloadingList, which returns early when the skin already has the
  // downloading option selected. Otherwise it clears the list and fills it again.
  FillDownloadingRows();
  UpdateDownloadingCount();
  UpdateCompletedCount();
  ShowDownloadingList();
  StartTimer(kTimerRefreshRows);
  StartTimer(kTimerInstallStates);
  StartTimer(kTimerRemainingTime);
}

void CDownloadCenterFrame::StartTimer(unsigned id) {
  // The remaining-time timer runs every 60 s and the others every second. Nothing is started while
  // there is no window handle.
  if (hwnd_ != nullptr) win::SetTimer(hwnd_, id, id == kTimerRemainingTime ? 60000 : 1000);
}

void CDownloadCenterFrame::StopTimer(unsigned id) {
  if (hwnd_ != nullptr) win::KillTimer(hwnd_, id);
}

void CDownloadCenterFrame::UpdateDownloadingCount() {
  // Running and queued tasks are counted together: 2 running and 3 queued show "(5)".
  const std::size_t n = Centre().Downloading().size() + Centre().Queued().size();
  if (downloadingOption != nullptr) downloadingOption->SetText(L"(" + std::to_wstring(n) + L")");
}

void CDownloadCenterFrame::UpdateCompletedCount() {
  const std::size_t n = Centre().Finished().size();
  if (downloadCompleteOption != nullptr) {
    downloadCompleteOption->SetText(L"(" + std::to_wstring(n) + L")");
  }
}

void CDownloadCenterFrame::ShowDownloadingList() {
  // The select-all option's enabled state follows only the running set, and it is updated even on
  // a click on the tab already shown.
  if (checkall != nullptr) checkall->SetEnabled(!Centre().Downloading().empty());
  // A click on the tab already shown does not rebuild the list.
  if (downloadingOption == nullptr || downloadingOption->IsSelected()) return;
  downloadingOption->Selected(true);
  if (downloadCompleteOption != nullptr) downloadCompleteOption->Selected(false);
  if (downloadList != nullptr) downloadList->RemoveAll();
  FillDownloadingRows();
}

// Running rows come first, then queued ones. Keys whose task is no longer known get no row, and
// RefreshRows at the end draws progress at once instead of waiting for the first tick.
void CDownloadCenterFrame::FillDownloadingRows() {
  if (downloadList == nullptr) return;
  const games::TaskKeySet downloading = Centre().Downloading();
  if (!downloading.empty()) {
    for (const std::string& key : Keys(downloading)) {
      auto task = Management().FindTask(key);
      if (!task) continue;
      downloadList->AddDownloadingRow(task->productID, task->productType, task->accelerated, key);
    }
    if (checkall != nullptr) checkall->SetEnabled(true);
    // The row refresh timer is restarted only when something is downloading.
    StartTimer(kTimerRefreshRows);
  }
  const games::TaskKeySet queued = Centre().Queued();
  if (!queued.empty()) {
    for (const std::string& key : Keys(queued)) {
      auto task = Management().FindTask(key);
      if (!task) continue;
      downloadList->AddQueuedRow(task->productID, task->productType, key);
    }
    if (checkall != nullptr) checkall->SetEnabled(true);
  }
  RefreshRows();
}

void CDownloadCenterFrame::ShowCompletedList() {
  const games::TaskKeySet finished = Centre().Finished();
  if (checkall != nullptr) checkall->SetEnabled(!finished.empty());
  if (downloadCompleteOption == nullptr || downloadCompleteOption->IsSelected()) return;
  // The finished tab has no progress to draw, so the row refresh stops. The install-state and
  // remaining-time timers start only when there are finished rows.
  StopTimer(kTimerRefreshRows);
  downloadCompleteOption->Selected(true);
  if (downloadingOption != nullptr) downloadingOption->Selected(false);
  if (downloadList != nullptr) downloadList->RemoveAll();
  if (!finished.empty() && downloadList != nullptr) {
    for (const std::string& key : Keys(finished)) {
      auto task = Management().FindTask(key);
      if (!task) continue;
      downloadList->AddCompletedRow(task->productID, task->productType, key);
    }
    if (checkall != nullptr) checkall->SetEnabled(true);
    StartTimer(kTimerInstallStates);
    StartTimer(kTimerRemainingTime);
    UpdateCompletedCount();
  }
  // Draws the pictures and cut-short marks of the new rows at once.
  RefreshInstallStates();
}

void CDownloadCenterFrame::RefreshRows() {
  if (downloadList == nullptr) return;
  // UpdateLayout runs first, so the progress bars have their widths before they are filled.
  GetPaintManager().UpdateLayout();  // the bar's width comes from the layout
  // The task lock is held over the whole loop and released before RefreshInstallStates, which
  // takes the registry's lock row by row.
  auto lock = Management().Lock();
  for (int i = 0; i < downloadList->GetCount(); ++i) {
    CDownloadContainer* row = downloadList->RowAt(i);
    if (row == nullptr) continue;
    auto task = Management().FindTask(row->Key());
    if (!task) continue;
    row->UpdateProgress(*task);
    if (task->downloader != nullptr) row->UpdatePauseButton(task->downloader->IsPaused());
  }
  lock.unlock();
  RefreshInstallStates();
}

void CDownloadCenterFrame::RefreshInstallStates() {
  if (downloadList == nullptr) return;
  games::GameRegistry& registry = Management().Registry();
  for (int i = 0; i < downloadList->GetCount(); ++i) {
    CDownloadContainer* row = downloadList->RowAt(i);
    if (row == nullptr) continue;
    auto task = Management().FindTask(row->Key());
    if (!task) continue;
    bool installing = false;
    bool installed = false;
    {
      auto lock = registry.Lock();
      // No picture is fetched here (the main thread): the icon comes beside the download's start.
      games::ProductInfo* product = registry.FindKnown(task->productID, task->productType);
      if (product != nullptr) row->ShowPicture(product->icon.filePath);
      // A product the registry doesn't know counts as neither installing nor installed.
      installing = product != nullptr && product->status == games::kStatusInstalling;
      // Installed counts three statuses: installed, installed elsewhere and running.
      installed = product != nullptr && (product->status == games::kStatusInstalled ||
                                         product->status == games::kStatusInstalledOther ||
                                         product->status == games::kStatusRunning);
    }
    row->UpdateInstallState(installing);
    // Until it is taken up again (reinstall, or the game's install button) and ends installed.
    if (task->taskStatus == games::kTaskFinished)
      row->ShowInstallCutShort(task->installCutShort && !installing && !installed, task->completedTime);
  }
}

// With total 629145600 bytes, nothing downloaded and an average of 512, leftKB is 614400 and
// minutes is 614400 / 512 / 60 = 20, so the tooltip reads "0:20". Minutes are not zero-padded: 65
// minutes reads "1:5".
void CDownloadCenterFrame::RefreshRemainingTimes() {
  if (downloadList == nullptr) return;
  auto lock = Management().Lock();
  for (int i = 0; i < downloadList->GetCount(); ++i) {
    CDownloadContainer* row = downloadList->RowAt(i);
    if (row == nullptr) continue;
    auto task = Management().FindTask(row->Key());
    if (!task || task->downloader == nullptr) continue;
    const unsigned average = task->AverageSpeed();
    // A zero average is skipped, which also keeps the division below from dividing by zero.
    if (average == 0) continue;
    const std::uint64_t total = task->downloader->TotalSize();
    const std::uint64_t done = task->downloader->DownloadedSize();
    // Downloaded bytes above the total give 0 left instead of wrapping around.
    const std::uint64_t leftKB = total > done ? (total - done) / 1024 : 0;
    const std::uint64_t minutes = leftKB / average / 60;
    ui::Control* speed = ItemOf(row->GetItemAt(kRowProgressTexts), 1);
    if (speed != nullptr) {
      speed->SetToolTip(std::to_wstring(minutes / 60) + L":" + std::to_wstring(minutes % 60));
    }
  }
}

// Returns null when there is no list, no row at that index, or the row's task is gone.
std::shared_ptr<games::DownloadTaskInfo> CDownloadCenterFrame::TaskOfRow(int index) {
  if (downloadList == nullptr) return nullptr;
  CDownloadContainer* row = downloadList->RowAt(index);
  return row == nullptr ? nullptr : Management().FindTask(row->Key());
}

void CDownloadCenterFrame::RemoveRow(int index) {
  if (downloadList != nullptr) downloadList->RemoveAt(index);
}

// Only the OK answer counts as yes; any other box result is a no.
bool CDownloadCenterFrame::ConfirmDelete() {
  return ShowConfirmBoxEx(kConfirmDeleteText, L"确定", L"取消", hwnd_) == kMessageBoxOk;
}

bool CDownloadCenterFrame::ConfirmReinstall() {
  return ShowConfirmBoxEx(kConfirmReinstallText, L"确定", L"取消", hwnd_) == kMessageBoxOk;
}

void CDownloadCenterFrame::DeleteDownloadingTask(int index) {
  if (!ConfirmDelete()) return;
  // The confirmation comes before these checks, so the person is asked even when there is nothing
  // to delete.
  if (Centre().Downloading().empty() && Centre().Queued().empty()) return;
  auto task = TaskOfRow(index);
  if (!task) return;
  LOG(INFO) << "download " << TaskName(*task) << " deleted by the user";
  Centre().DeleteTaskAsync(task);
  RemoveRow(index);
  UpdateDownloadingCount();
}

// A task in the paused status is resumed by the centre, and the row is not toggled. Otherwise,
// pausing a running row whose next row has no transfer yet asks the centre to start the next
// queued task, and then the row's own toggle runs.
void CDownloadCenterFrame::TogglePause(int index) {
  if (downloadList == nullptr) return;
  if (auto task = TaskOfRow(index)) {
    bool paused = false;
    {
      auto lock = Management().Lock();
      paused = task->taskStatus == games::kTaskPaused;
    }
    // A task that waits for the person starts as any queued one would (its torrent may be
    // fetched: a centre thread does it).
    if (paused) {
      LOG(INFO) << "download " << TaskName(*task) << " resumed by the user";
      return Centre().ResumeTaskAsync(task);
    }
  }
  if (!Centre().Downloading().empty()) {
    auto task = TaskOfRow(index);
    auto next = TaskOfRow(index + 1);
    bool running = false;
    {
      auto lock = Management().Lock();
      running = task && task->downloader != nullptr && !task->downloader->IsPaused();
    }
    if (running && next && next->downloader == nullptr) {
      Centre().StartNextQueuedTaskAsync(true);
    }
  }
  if (auto task = TaskOfRow(index)) {
    bool paused = false;
    bool transfer = false;
    {
      auto lock = Management().Lock();
      transfer = task->downloader != nullptr;
      paused = transfer && task->downloader->IsPaused();
    }
    // paused is read before the toggle, so a transfer that was paused is logged as resumed.
    if (transfer) LOG(INFO) << "download " << TaskName(*task) << (paused ? " resumed" : " paused") << " by the user";
  }
  downloadList->TogglePauseRow(index);
}

// The owner is remembered and this window closed before the install, so every later box is shown
// over the owner. The install is tried only when some download is finished and the row has a task.
void CDownloadCenterFrame::ReinstallTask(int index) {
  if (!ConfirmReinstall()) return;
  auto task = TaskOfRow(index);
  const win::HWND parent = GetOwner();
  Close(1);
  if (!Centre().Finished().empty() && task) {
    const games::DownloadCentre::InstallResult result = Centre().InstallTask(task);
    // kRunning gets an error box naming the product, whose name is read under the lock.
    if (result == games::DownloadCentre::InstallResult::kRunning) {
      std::wstring name;
      {
        auto lock = Management().Lock();
        name = task->productName;
      }
      // Over the main window: this window is already closing.
      ShowErrorBox(foundation::SafeSprintf(kReinstallRunningText, name), parent);
    } else if (result == games::DownloadCentre::InstallResult::kNotStarted) {
      LOG(WARNING) << "reinstall of " << TaskName(*task) << ": its package is missing from "
                   << foundation::WideToUtf8(task->downloadFolder);
      // Over the main window: this window is already closing.
      if (ShowConfirmBoxEx(kPackageMissingText, L"是", L"否", parent) == kMessageBoxOk) {
        // The client core puts the old task and its files away and downloads the package
        // again; the finished download is installed as any other.
        LOG(INFO) << "download " << TaskName(*task) << " started again by the user";
        // On yes, the owner is asked to add the product again by id in wParam and type in lParam;
        // with no owner nothing is posted.
        if (parent != nullptr) {
          win::PostMessageW(parent, foundation::WM_ADD_TO_DOWNLOAD_CENTRE,
                            static_cast<win::WPARAM>(task->productID),
                            static_cast<win::LPARAM>(task->productType));
        }
      }
    }
  }
  // Runs after Close; StartTimer does nothing once hwnd_ is null.
  StartTimer(kTimerInstallStates);
}

void CDownloadCenterFrame::OpenFiles(int index) {
  // Does nothing when no download is finished or the row has no task.
  if (Centre().Finished().empty()) return;
  auto task = TaskOfRow(index);
  std::wstring folder;
  // No program opens folders here: the person is told where the files are.
  if (task && !Centre().OpenTaskFolder(task, &folder))
    ShowInfoBox(foundation::SafeSprintf(kFolderNotOpenedText, folder), hwnd_);
}

// Like DeleteDownloadingTask but for the finished tab: the task goes to RemoveTaskAsync and the
// count is not updated here.
void CDownloadCenterFrame::RemoveCompletedTask(int index) {
  if (!ConfirmDelete()) return;
  if (Centre().Finished().empty()) return;
  auto task = TaskOfRow(index);
  if (!task) return;
  LOG(INFO) << "finished download " << TaskName(*task) << " deleted by the user";
  Centre().RemoveTaskAsync(task);
  RemoveRow(index);
}

// One confirmation covers all checked rows. The index moves on only past unchecked rows, because
// RemoveRow shifts the later rows up. With A checked, B not and C checked, i=0 removes A, B moves
// to 0, i becomes 1 and removes C.
void CDownloadCenterFrame::DeleteCheckedRows(bool downloadingTab) {
  if (downloadList == nullptr || !ConfirmDelete()) return;
  for (int i = 0; i < downloadList->GetCount();) {
    CDownloadContainer* row = downloadList->RowAt(i);
    auto* check = row == nullptr ? nullptr : dynamic_cast<ui::Option*>(row->GetItemAt(kRowCheck));
    if (check == nullptr || !check->IsSelected()) {
      ++i;
      continue;
    }
    if (auto task = Management().FindTask(row->Key())) {
      LOG(INFO) << (downloadingTab ? "download " : "finished download ") << TaskName(*task)
                << " deleted by the user";
      if (downloadingTab) {
        Centre().DeleteTaskAsync(task);
      } else {
        Centre().RemoveTaskAsync(task);
      }
    }
    // A checked row is removed even when its task is no longer known.
    RemoveRow(i);
  }
  if (downloadingTab) UpdateDownloadingCount();
}

void CDownloadCenterFrame::OnVipLoad(int index) {
  // A non-VIP user is only sent to the VIP page through the setup callback, when one is given.
  if (!isVip) {
    if (setup_.openVip) setup_.openVip(hwnd_);
    return;
  }
  auto task = TaskOfRow(index);
  if (!task) return;
  const std::string url = webservices::ServiceUrl(kVipWebSeedUrl);
  bool added = false;
  bool transfer = false;
  {
    auto lock = Management().Lock();
    transfer = task->downloader != nullptr;
    if (transfer && !url.empty()) {
      added = task->downloader->AddWebSeed(foundation::Utf8ToWide(url));
      // accelerated is set under the same lock as the web seed it records.
      if (added) task->accelerated = true;
    }
  }
  // A row without a transfer is left as it is, with no message.
  if (!transfer) return;
  if (!added) {
    // Nothing changes for the task: the person is told so, and may try again.
    if (url.empty()) {
      LOG(WARNING) << "speed-up of " << TaskName(*task) << " not possible: no VIP web seed is set ("
                   << kVipWebSeedUrl << ")";
    } else {
      LOG(WARNING) << "speed-up of " << TaskName(*task) << " not possible: the transfer did not take the web seed "
                   << url;
    }
    ShowInfoBox(kVipUnavailableText, hwnd_);
    return;
  }
  LOG(INFO) << "download " << TaskName(*task) << " speeded up by the VIP web seed " << url;
  if (downloadList != nullptr) downloadList->MarkRowAccelerated(index);
}

void CDownloadCenterFrame::ShowDownloadSettings() {
  // Uses the store from the setup when one is given, otherwise the global instance.
  foundation::SettingStore& store =
      setup_.settings != nullptr ? *setup_.settings : foundation::SettingStore::Instance();
  CSettingWindow settings(store);
  settings.OpenOnDownloadPage();
  RunModalPopup(settings, hwnd_);
  // The callback runs only when the person saved in the settings window.
  if (settings.IsSaved() && setup_.settingsSaved) setup_.settingsSaved();
}

void CDownloadCenterFrame::Notify(ui::Notification& notification) {
  if (notification.type != ui::notify::kClick || notification.sender == nullptr) return;
  // Every click closes the download tips first, whatever it hits.
  games::CloseDownloadTips();
  ui::Control* sender = notification.sender;
  const std::wstring& name = sender->GetName();
  if (sender == closeButton) {
    ShowWindow(false, false);
    StopTimer(kTimerRefreshRows);
    StopTimer(kTimerInstallStates);
    Close(1);
    return;
  }
  if (sender == downloadingOption) return ShowDownloadingList();
  if (sender == downloadCompleteOption) return ShowCompletedList();
  if (sender == downloadSet) return ShowDownloadSettings();
  auto rowIndex = [&]() {
    // Row buttons sit two levels under their row, so the row is the grandparent; -1 when a level
    // or the list is missing.
    ui::Control* row = sender->GetParent() == nullptr ? nullptr : sender->GetParent()->GetParent();
    return downloadList == nullptr || row == nullptr ? -1 : downloadList->GetItemIndex(row);
  };
  if (name == L"downloadDelete") return DeleteDownloadingTask(rowIndex());
  if (name == L"downloadStatus") return TogglePause(rowIndex());
  if (name == L"reInstall") return ReinstallTask(rowIndex());
  if (name == L"openFiles") return OpenFiles(rowIndex());
  if (name == L"completeDelete") return RemoveCompletedTask(rowIndex());
  if (sender == checkall && downloadList != nullptr) {
    // The option reports its state before the click.
    const bool select = !checkall->IsSelected();
    for (int i = 0; i < downloadList->GetCount(); ++i) {
      CDownloadContainer* row = downloadList->RowAt(i);
      if (auto* check = row == nullptr ? nullptr : dynamic_cast<ui::Option*>(row->GetItemAt(kRowCheck))) {
        check->Selected(select);
      }
    }
    return;
  }
  if (name == L"vipload") {
    ui::Control* row = sender->GetParent();
    // The speed-up button sits directly in its row, so its parent is the row.
    if (downloadList != nullptr && row != nullptr) OnVipLoad(downloadList->GetItemIndex(row));
    return;
  }
  if (sender == deletecheck && downloadList != nullptr) {
    bool any = false;
    // Stops at the first checked row; with none checked the click does nothing.
    for (int i = 0; i < downloadList->GetCount() && !any; ++i) {
      CDownloadContainer* row = downloadList->RowAt(i);
      auto* check = row == nullptr ? nullptr : dynamic_cast<ui::Option*>(row->GetItemAt(kRowCheck));
      any = check != nullptr && check->IsSelected();
    }
    if (!any) return;
    // The checked rows are deleted as running or as finished, by whichever tab option is selected.
    if (downloadingOption != nullptr && downloadingOption->IsSelected()) {
      DeleteCheckedRows(true);
    } else if (downloadCompleteOption != nullptr && downloadCompleteOption->IsSelected()) {
      DeleteCheckedRows(false);
    }
  }
}

ui::LRESULT CDownloadCenterFrame::HandleCustomMessage(ui::UINT message, ui::WPARAM wparam,
                                                      ui::LPARAM, bool& handled) {
  handled = false;
  // The centre's messages are handled here, and the timer ids are matched below. Anything else
  // leaves handled false for the base class.
  if (message == games::WM_DOWNLOAD_CENTRE_SHOW_COMPLETED) {
    handled = true;
    ShowCompletedList();
  } else if (message == games::WM_DOWNLOAD_CENTRE_UPDATE_COUNT) {
    handled = true;
    UpdateDownloadingCount();
    UpdateCompletedCount();
    // On the finished tab, select-all is enabled again only while finished downloads remain.
    if (checkall != nullptr && downloadCompleteOption != nullptr && downloadCompleteOption->IsSelected())
      checkall->SetEnabled(!Centre().Finished().empty());
  } else if (message == games::WM_DOWNLOAD_CENTRE_INSTALL_STATES) {
    handled = true;
    RefreshInstallStates();
  } else if (message == win::WM_TIMER) {
    if (wparam == kTimerRefreshRows) {
      handled = true;
      RefreshRows();
    } else if (wparam == kTimerInstallStates) {
      handled = true;
      RefreshInstallStates();
    } else if (wparam == kTimerRemainingTime) {
      handled = true;
      RefreshRemainingTimes();
    }
  }
  return 0;
}

}  // namespace client_ui
