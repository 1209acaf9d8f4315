/*
 * Shows the About dialog from mainAbout.xml: ShowAboutWindow creates it and runs it modally,
 * InitWindow fills the version label from the program file's version, and Notify closes the dialog
 * on the close button.
 */
#include "ui/about_window.h"

#include <glog/logging.h>

#include "foundation/file_version.h"
#include "foundation/program_paths.h"

namespace client_ui {

// Keeps the first dot and the five characters after it: L"3.12345.6" gives L"v3.12345", while
// L"3.1" is too short and stays whole as L"v3.1".
std::wstring ShortVersionText(const std::wstring& fileVersion) {
  const std::size_t dot = fileVersion.find(L'.');
  if (dot == std::wstring::npos || fileVersion.size() <= dot + 6) return L"v" + fileVersion;
  return L"v" + fileVersion.substr(0, dot + 6);
}

void AboutWnd::InitWindow() {
  close = GetPaintManager().FindControl(L"close");
  versionLabel = GetPaintManager().FindControl(L"versionLabel");
  if (versionLabel != nullptr) {
    const std::wstring version = foundation::GetFileVersion(foundation::GetProgramFileName(true));
    versionLabel->SetText(L"当前版本:" + ShortVersionText(version));
  }
}

void AboutWnd::Notify(ui::Notification& notification) {
  // Any other notification, clicks on other controls included, goes to the base class.
  if (notification.type == ui::notify::kClick && notification.sender != nullptr && notification.sender == close)
    Close();
  else
    WindowImplBase::Notify(notification);
}

void ShowAboutWindow(win::HWND owner) {
  // about lives on this stack frame; ShowModal returns only once the window has closed, and
  // OnFinalMessage does nothing.
  AboutWnd about;
  const ui::DWORD style = ui::WS_POPUP | ui::WS_VISIBLE | ui::WS_CLIPSIBLINGS | ui::WS_CLIPCHILDREN;
  if (about.Create(owner, L"", style, ui::WS_EX_TOOLWINDOW) == nullptr) {
    LOG(ERROR) << "about window: the window could not be made (skin mainAbout.xml)";
    return;
  }
  about.CenterWindow();
  about.ShowModal();
}

}  // namespace client_ui
