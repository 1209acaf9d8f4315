/*
 * Edits the account, basic, download and update settings of a SettingStore in a modal window with
 * one page per section. The constructor copies the sections into working copies. Notify changes
 * those copies and sets flags for the sections touched. Save validates the edits, applies the
 * autorun change, writes the touched sections and closes. RestoreDefaults instead writes the
 * defaults to the store at once. Any control can be missing from the skin, so each use checks for
 * null.
 */
#include "ui/tools/setting_window.h"

#include <glog/logging.h>

#include <cwctype>

#include "foundation/file_helpers.h"
#include "foundation/text_conversions.h"
#include "language/lingotta.h"
#include "platform/win/private_profile.h"
#include "platform/win/shell.h"
#include "foundation/common_msgbox.h"
#include "ui/tools/auto_run.h"
#include "ui/tools/download_folder_check.h"
#include "ui/tools/folder_chooser.h"

namespace client_ui {
namespace {

// An empty text passes this check, and LeadingNumber later turns it into 0.
bool IsDigits(const std::wstring& text) {
  for (wchar_t c : text) {
    if (c < L'0' || c > L'9') return false;
  }
  return true;
}

// Decimal digits up to the first other character; 0 when there are none.
int LeadingNumber(const std::wstring& text) {
  int value = 0;
  for (wchar_t c : text) {
    if (c < L'0' || c > L'9') break;
    value = value * 10 + (c - L'0');
    // Parsing stops once the value passes 99999999, so at most nine digits are read and int cannot
    // overflow. "1234567890" gives 123456789.
    if (value > 99999999) break;
  }
  return value;
}

bool SameFolder(const std::wstring& a, const std::wstring& b) {
  // Trailing backslashes are stripped and letters lowercased, so "D:\Games\" and "d:\games" count
  // as the same folder.
  auto normal = [](std::wstring text) {
    while (!text.empty() && text.back() == L'\\') text.pop_back();
    for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
    return text;
  };
  return normal(a) == normal(b);
}

}  // namespace

std::wstring FreeSpaceText(const std::wstring& folder) {
  std::uint64_t free = 0;
  if (!foundation::GetDriveFreeBytes(folder, free)) free = 0;
  // Only whole GiB are shown, truncated, so 5.9 GiB gives "5GB". A failed query shows "0GB".
  return std::to_wstring(static_cast<int>(free >> 30)) + L"GB";
}

// The working copies are taken here. Later edits in the store are not seen by them, but Save and
// the checks read the store again where it matters.
CSettingWindow::CSettingWindow(foundation::SettingStore& store)
    : store_(store),
      account_(store.Account()),
      basic_(store.Basic()),
      download_(store.Download()),
      update_(store.Update()) {}

void CSettingWindow::Select(ui::Option* option, bool selected) {
  if (option != nullptr) option->Selected(selected);
}

void CSettingWindow::InitWindow() {
  ui::PaintManager& pm = GetPaintManager();
  auto option = [&](const wchar_t* name) { return pm.FindControlAs<ui::Option>(name); };
  closeButton = pm.FindControl(L"closeButton");
  cancleButton = pm.FindControl(L"cancleButton");
  saveButton = pm.FindControl(L"saveButton");
  resetButton = pm.FindControl(L"resetButton");
  basicSetOption = option(L"basicSetOption");
  downloadSetOption = option(L"downloadSetOption");
  updateSetOption = option(L"updateSetOption");
  basicSetContent = pm.FindControl(L"basicSetContent");
  downloadSetContent = pm.FindControl(L"downloadSetContent");
  updateSetContent = pm.FindControl(L"updateSetContent");
  toTrayOption = option(L"toTrayOption");
  toExitOption = option(L"toExitOption");
  mainFrameOpenOption = option(L"mainFrameOpenOption");
  minToTrayOption = option(L"minToTrayOption");
  autoStartOption = option(L"autoStartOption");
  bagContent = pm.FindControlAs<ui::Edit>(L"bagContent");
  checkContent = pm.FindControl(L"checkContent");
  openButton = pm.FindControl(L"openButton");
  spaceone = pm.FindControl(L"spaceone");
  deletebag = option(L"deletebag");
  limitingOption = option(L"limitingOption");
  limitingEdit = pm.FindControlAs<ui::Edit>(L"limitingEdit");
  uploadLimitOp = option(L"uploadLimitOp");
  uploadLimitEdit = pm.FindControlAs<ui::Edit>(L"uploadLimitEdit");
  startgameUpdate = option(L"startgameUpdate");
  closeUpdate = option(L"closeUpdate");
  noticeUpdate = option(L"noticeUpdate");

  // Opening on the download page selects its tab, deselects the basic tab, and shows only that
  // page.
  if (openOnDownloadPage_) {
    Select(downloadSetOption, true);
    Select(basicSetOption, false);
    ShowPage(downloadSetContent);
  } else {
    Select(basicSetOption, true);
    ShowPage(basicSetContent);
  }
  // The update tab is hidden, but its page options are still loaded and saved.
  if (updateSetOption != nullptr) updateSetOption->SetVisible(false);
  // The folder edit is read-only; the folder changes only through the chooser or a reset.
  if (bagContent != nullptr) bagContent->SetEnabled(false);
  for (ui::Edit* edit : {limitingEdit, uploadLimitEdit}) {
    if (edit == nullptr) continue;
    // Four digits at most, so a limit stays within 0 to 9999.
    edit->SetMaxChar(4);
    edit->SetNumberOnly(true);
  }
  // The download-limit edit follows the stored flag. The upload edit starts enabled either way,
  // and its option click sets it later.
  if (limitingEdit != nullptr) limitingEdit->SetEnabled(download_.isSpeedLimit);
  if (uploadLimitEdit != nullptr) uploadLimitEdit->SetEnabled(true);
  LoadBasicOptions();
  LoadDownloadOptions();
  LoadUpdateOptions();
  // The folder shown is the store's current path, read again here rather than taken from the
  // working copy.
  ShowDownloadFolder(store_.Download().downloadPath);
  ApplyLanguageTexts();
}

void CSettingWindow::LoadBasicOptions() {
  const foundation::BasicSetting basic = store_.Basic();
  // 2 means to tray and 1 means exit; any other stored value leaves both options unselected.
  // runGame uses 0 and 2 the same way.
  if (basic.cliclCloseButton == 2) Select(toTrayOption, true);
  if (basic.cliclCloseButton == 1) Select(toExitOption, true);
  if (basic.runGame == 0) Select(mainFrameOpenOption, true);
  if (basic.runGame == 2) Select(minToTrayOption, true);
  Select(autoStartOption, basic.isAutoRun);
}

void CSettingWindow::LoadDownloadOptions() {
  const foundation::DownloadSetting download = store_.Download();
  Select(deletebag, download.isDetele);
  Select(limitingOption, download.isSpeedLimit);
  Select(uploadLimitOp, download.isUploadLimit);
  // The limits are shown as the stored numbers, and the same texts are kept for
  // StoreDownloadFields.
  limitText_ = std::to_wstring(download.speedLimit);
  uploadLimitText_ = std::to_wstring(download.uploadLimit);
  if (limitingEdit != nullptr) limitingEdit->SetText(limitText_);
  if (uploadLimitEdit != nullptr) uploadLimitEdit->SetText(uploadLimitText_);
}

void CSettingWindow::LoadUpdateOptions() {
  const int action = store_.Update().updateAction;
  if (action == 0) Select(startgameUpdate, true);
  if (action == 1) Select(closeUpdate, true);
  if (action == 2) Select(noticeUpdate, true);
}

void CSettingWindow::ShowDownloadFolder(const std::wstring& folder) {
  if (bagContent != nullptr) bagContent->SetText(folder);
  if (spaceone != nullptr) spaceone->SetText(FreeSpaceText(folder));
}

void CSettingWindow::ApplyLanguageTexts() {
  static const struct {
    int id;
    const wchar_t* control;
  } kTexts[] = {{1008, L"titletext"},     {1009, L"resetButton"},   {1010, L"clickclosetext"},
                {1011, L"totraytext"},    {1012, L"toexittext"},    {1013, L"startgametext"},
                {1014, L"keepopentext"},  {1015, L"keepmintext"},   {1016, L"bootsettext"},
                {1017, L"autostarttext"}, {1018, L"savebagtext"},   {1019, L"openButton"},
                {1020, L"checkContent"},  {1021, L"spacetext"},     {1022, L"deletebagtext"},
                {1023, L"loadlimittext"}, {1024, L"updatelimittext"}, {1025, L"loadcounttext"}};
  // Each id is looked up with a fresh CLingotta. When no text is found, the control keeps its text
  // from the skin.
  for (const auto& entry : kTexts) {
    CLingotta lingotta;
    wchar_t text[kLingottaTextCapacity] = {};
    const bool found = lingotta.Query(entry.id, text);
    ui::Control* control = GetPaintManager().FindControl(entry.control);
    if (found && control != nullptr) control->SetText(text);
  }
}

void CSettingWindow::ShowPage(ui::Control* page) {
  for (ui::Control* content : {basicSetContent, downloadSetContent, updateSetContent}) {
    // Only the given page stays visible; a null page hides all three.
    if (content != nullptr) content->SetVisible(content == page);
  }
}

void CSettingWindow::ChooseDownloadFolder() {
  const std::optional<std::wstring> chosen = ChooseFolder(hwnd_, kChooseFolderTitle);
  if (chosen) {
    // Per the chooser's rule, a path ending in a backslash is a drive root. It is refused, so
    // "D:\" is rejected while "D:\Games" becomes "D:\Games\" and is checked.
    if (!chosen->empty() && chosen->back() == L'\\') {
      ShowErrorBox(kChooseAFolderText, hwnd_);
      return;
    }
    const std::wstring folder = *chosen + L"\\";
    // An empty result means the folder is acceptable; anything else is the message shown to the
    // user.
    const std::wstring problem = CheckDownloadFolder(folder);
    if (!problem.empty()) {
      ShowErrorBox(problem, hwnd_);
    } else if (bagContent != nullptr) {
      bagContent->SetText(folder);
    }
  }
  // The free space is refreshed from the edit's current text even after a cancel or a refusal.
  if (spaceone != nullptr && bagContent != nullptr) {
    spaceone->SetText(FreeSpaceText(bagContent->GetText()));
  }
}

void CSettingWindow::RestoreDefaults() {
  // Nothing changes unless the user confirms with OK.
  if (ShowConfirmBoxEx(kConfirmResetText, L"确定", L"取消", hwnd_) != kMessageBoxOk) return;
  Select(toExitOption, true);
  Select(mainFrameOpenOption, true);
  Select(autoStartOption, true);
  Select(startgameUpdate, true);
  Select(deletebag, false);
  Select(limitingOption, false);
  if (limitingEdit != nullptr) limitingEdit->SetText(L"0");
  if (uploadLimitEdit != nullptr) uploadLimitEdit->SetText(L"0");
  // Every section is written to the store right away, so the reset stays in effect even if the
  // window is then cancelled.
  account_.isAutoLogin = false;
  store_.SaveAccount(account_);
  basic_.runGame = 0;
  basic_.cliclCloseButton = 1;
  basic_.isAutoRun = true;
  if (!SetAutoRun(true)) LOG(ERROR) << "Restoring the defaults: the start with the session failed";
  store_.SaveBasic(basic_);
  // The stored path key is emptied; in memory, the store's default path takes its place and is
  // saved with the download section below.
  win::WritePrivateProfileString(L"download", L"downloadPath", L"", store_.file_path().c_str());
  download_.downloadPath = store_.DefaultDownloadPath();
  ShowDownloadFolder(download_.downloadPath);
  download_.speedLimit = 0;
  download_.uploadLimit = 0;
  download_.isSpeedLimit = false;
  download_.isUploadLimit = false;
  download_.isDetele = false;
  store_.SaveDownload(download_);
  update_.updateAction = 0;
  store_.SaveUpdate(update_);
}

bool CSettingWindow::CheckBeforeSaving() {
  // Both limit edits must hold only digits; an empty edit passes.
  for (ui::Edit* edit : {limitingEdit, uploadLimitEdit}) {
    if (edit != nullptr && !IsDigits(edit->GetText())) {
      LOG(WARNING) << "Settings not saved: a speed limit is not a number: "
                   << foundation::WideToUtf8(edit->GetText());
      ShowErrorBox(kLimitNotNumberText, hwnd_);
      return false;
    }
  }
  // The folder is checked only when it differs from the stored one by SameFolder, so an unchanged
  // folder is not checked again.
  if (bagContent != nullptr && !SameFolder(bagContent->GetText(), store_.Download().downloadPath)) {
    const std::wstring problem = CheckDownloadFolder(bagContent->GetText());
    if (!problem.empty()) {
      ShowErrorBox(problem, hwnd_);
      return false;
    }
  }
  return true;
}

void CSettingWindow::StoreDownloadFields() {
  if (bagContent != nullptr) download_.downloadPath = bagContent->GetText();
  if (limitingEdit != nullptr) limitText_ = limitingEdit->GetText();
  if (uploadLimitEdit != nullptr) uploadLimitText_ = uploadLimitEdit->GetText();
  // The parsed limits are taken from the edit texts, so "12" becomes 12 and an empty edit becomes
  // 0.
  download_.speedLimit = LeadingNumber(limitText_);
  download_.uploadLimit = LeadingNumber(uploadLimitText_);
  store_.SaveDownload(download_);
}

void CSettingWindow::SaveUpdateIfChanged() {
  if (updateOptionChanged_) store_.SaveUpdate(update_);
}

void CSettingWindow::Save() {
  if (!CheckBeforeSaving()) return;
  // Autorun is changed only when the working value differs from the store. A failure is only
  // logged, and saving goes on.
  if (basic_.isAutoRun != store_.Basic().isAutoRun && !SetAutoRun(basic_.isAutoRun)) {
    LOG(ERROR) << "The start with the session could not be changed";
  }
  // The basic section is written only when one of its options was clicked.
  if (closeOptionChanged_ || gameStartOptionChanged_ || autoStartOptionChanged_) {
    store_.SaveBasic(basic_);
  }
  // The working download section is written once as it is. StoreDownloadFields then reads the
  // folder and limit edits into it and writes it again.
  store_.SaveDownload(download_);
  StoreDownloadFields();
  SaveUpdateIfChanged();
  // saved tells the caller that the settings were stored before the window closed.
  saved = true;
  Close(1);
}

void CSettingWindow::Notify(ui::Notification& notification) {
  if (notification.type != ui::notify::kClick || notification.sender == nullptr) return;
  ui::Control* sender = notification.sender;
  // The branches below treat the selection read here as the state before the click and store its
  // negation. For example, clicking a selected deletebag stores isDetele false.
  auto wasSelected = [&](ui::Option* option) { return option != nullptr && option->IsSelected(); };
  if (sender == closeButton || sender == cancleButton) {
    Close(1);
  } else if (sender == basicSetOption) {
    ShowPage(basicSetContent);
  } else if (sender == downloadSetOption) {
    ShowPage(downloadSetContent);
  } else if (sender == updateSetOption) {
    ShowPage(updateSetContent);
  } else if (sender == toTrayOption || sender == toExitOption) {
    // These values match LoadBasicOptions: 2 means tray, 1 means exit, 0 opens the main frame, and
    // 2 minimises to tray.
    basic_.cliclCloseButton = sender == toTrayOption ? 2 : 1;
    closeOptionChanged_ = true;
  } else if (sender == mainFrameOpenOption || sender == minToTrayOption) {
    basic_.runGame = sender == mainFrameOpenOption ? 0 : 2;
    gameStartOptionChanged_ = true;
  } else if (sender == autoStartOption) {
    autoStartOptionChanged_ = true;
    // Unchecking removes the run entries at once, before Save. Checking only marks the value,
    // which Save then applies through SetAutoRun.
    if (wasSelected(autoStartOption)) {
      basic_.isAutoRun = false;
      RemoveRunEntries();
    } else {
      basic_.isAutoRun = true;
    }
  } else if (sender == startgameUpdate || sender == closeUpdate || sender == noticeUpdate) {
    // 0, 1 and 2 match what LoadUpdateOptions selects.
    update_.updateAction = sender == startgameUpdate ? 0 : sender == closeUpdate ? 1 : 2;
    updateOptionChanged_ = true;
  } else if (sender == deletebag) {
    download_.isDetele = !wasSelected(deletebag);
  } else if (sender == limitingOption) {
    download_.isSpeedLimit = !wasSelected(limitingOption);
    if (limitingEdit != nullptr) limitingEdit->SetEnabled(download_.isSpeedLimit);
  } else if (sender == uploadLimitOp) {
    download_.isUploadLimit = !wasSelected(uploadLimitOp);
    if (uploadLimitEdit != nullptr) uploadLimitEdit->SetEnabled(download_.isUploadLimit);
  } else if (sender == checkContent) {
    ChooseDownloadFolder();
  } else if (sender == openButton) {
    // This opens the working copy's folder, not a folder just chosen in the edit and not yet
    // saved.
    win::GetShell()->Open(download_.downloadPath);
  } else if (sender == resetButton) {
    RestoreDefaults();
  } else if (sender == saveButton) {
    Save();
  }
}

}  // namespace client_ui
