/*
 * Holds the skinned progress window that both installers derive from. SetArguments fills ten slots
 * from the command line, and InitCommonControls looks up the named controls and shows the game's
 * name and picture from those slots. Worker threads post WM_INSTALLER_EVENT, and
 * HandleCustomMessage passes it to the subclass's OnInstallMessage. RunInstallerWindow pumps
 * messages until a quit is posted, then turns the shared installed flag into the exit code.
 */
#include "installers/common/installer_window.h"

#include <glog/logging.h>

#include "foundation/app_folders.h"
#include "foundation/program_paths.h"
#include "foundation/skins.h"
#include "foundation/text_conversions.h"
#include "installers/common/installer_messages.h"
#include "platform/ui/paint_manager.h"
#include "platform/win/message_queue.h"
#include "platform/win/window_manager.h"

namespace installers {

void UseUnpackedSkins() {
  if (foundation::UnpackSkins(foundation::GetProgramFolderW()) == 0)
    LOG(WARNING) << "no skin archive could be unpacked from " << foundation::GetProgramFolderA();
  ui::PaintManager::SetResourcePath(foundation::GetCacheFolder() + L"skin\\");
}

void InstallerWindow::SetArguments(const std::vector<std::string>& arguments) {
  // Arguments past the tenth are dropped, and slots beyond the given arguments keep their earlier
  // text.
  for (std::size_t i = 0; i < arguments.size() && i < kArgumentSlots; ++i) slots_[i] = arguments[i];
}

// at() throws std::out_of_range for a slot of ten or more.
const std::string& InstallerWindow::Argument(std::size_t slot) const { return slots_.at(slot); }

void InstallerWindow::SetStatusText(const std::wstring& text) {
  if (status_ != nullptr) status_->SetText(text);
}

void InstallerWindow::SetBar(int value) {
  if (progress_ != nullptr) progress_->SetValue(value);
}

void InstallerWindow::SetPercentageLabel(const std::wstring& text) {
  if (percentage_ != nullptr) percentage_->SetText(text);
}

void InstallerWindow::SetControlVisible(ui::Control* control, bool visible) {
  if (control != nullptr) control->SetAttribute(L"visible", visible ? L"true" : L"false");
}

void InstallerWindow::InitCommonControls() {
  ui::PaintManager& manager = GetPaintManager();
  progress_ = manager.FindControlAs<ui::Progress>(L"UnRarProgress");
  percentage_ = manager.FindControl(L"UNRarPercentage");
  picture_ = manager.FindControl(L"GamePicture");
  close_button_ = manager.FindControl(L"closebtn");
  min_button_ = manager.FindControl(L"minbtn");
  check_button_ = manager.FindControl(L"CheckGamebtn");
  run_button_ = manager.FindControl(L"RunGamebtn");
  status_ = manager.FindControl(L"UnRarShowText");
  game_name_ = manager.FindControl(L"GameName");
  if (progress_ != nullptr) progress_->SetVisible(true);
  if (picture_ != nullptr) {
    picture_->SetText(L"");
    // Slot 5 holds the picture's path and slot 3 the game's name; both are converted from ANSI
    // text.
    picture_->SetAttribute(L"foreimage", foundation::AnsiToWide(slots_[5]));
  }
  SetControlVisible(min_button_, true);
  SetControlVisible(check_button_, false);
  SetControlVisible(run_button_, false);
  if (game_name_ != nullptr) game_name_->SetText(foundation::AnsiToWide(slots_[3]));
}

int RunInstallerWindow(InstallerWindow* window) {
  const win::HWND hwnd = window->GetHWND();
  // The handle and the flag are read before the loop because the window may already be deleted
  // when the loop ends. The shared_ptr keeps the flag readable after that.
  const std::shared_ptr<const bool> installed = window->InstalledFlag();
  window->CenterWindow();
  window->ShowModal();
  win::MSG msg;
  while (win::GetMessageW(&msg, nullptr, 0, 0) > 0) {
    win::TranslateMessage(&msg);
    win::DispatchMessageW(&msg);
  }
  if (win::IsWindow(hwnd)) win::DestroyWindow(hwnd);
  // The flag is only true if the subclass called MarkInstalled on the window's thread before the
  // quit message.
  return *installed ? foundation::kInstallerExitInstalled : kExitNotInstalled;
}

ui::LRESULT InstallerWindow::HandleCustomMessage(ui::UINT message, ui::WPARAM wparam, ui::LPARAM lparam,
                                                 bool& handled) {
  if (message == WM_INSTALLER_EVENT) {
    handled = true;
    return OnInstallMessage(wparam, lparam);
  }
  if (message == win::WM_CLOSE) {
    // The install is stopped, and its worker waited for, before the loop is told to end.
    StopInstall();
    win::PostQuitMessage(0);
  }
  return 0;
}

void InstallerWindow::Notify(ui::Notification& notification) {
  if (notification.type != L"click" || notification.sender == nullptr) return;
  const std::wstring& name = notification.sender->GetName();
  if (name == L"closebtn") {
    StopInstall();
    win::PostQuitMessage(0);
  } else if (name == L"minbtn") {
    ShowWindow(false, false);
  }
}

}  // namespace installers
