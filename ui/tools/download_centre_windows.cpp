/*
 * Creates, runs and destroys the one download-centre window and opens the clean-up window. Attach
 * must come first: until both the centre and the management are set, creation and clean-up do
 * nothing. CreateDownloadCentre passes its settings and callbacks to the window and keeps the
 * frame. RunModal and DestroyDownloadCentre act only on the handle of that frame.
 */
#include "ui/tools/download_centre_windows.h"

#include <glog/logging.h>

#include "platform/win/window_manager.h"
#include "ui/account/personal_info_wnd.h"
#include "ui/tools/clean_environment.h"
#include "ui/tools/modal_popup.h"

namespace client_ui {

void ShowOpenVip(win::HWND owner) {
  OpenVip notice;
  if (!RunModalPopup(notice, owner)) LOG(ERROR) << "The VIP notice could not be made";
}

void DownloadCentreWindows::Attach(games::DownloadCentre* centre,
                                   games::GameManagement* management) {
  centre_ = centre;
  management_ = management;
}

win::HWND DownloadCentreWindows::CreateDownloadCentre(win::HWND parent, bool isVipUser) {
  // At most one frame exists at a time. A second call while one is open returns null, as does a
  // call before Attach.
  if (centre_ == nullptr || management_ == nullptr || frame_) return nullptr;
  DownloadCentreFrameSetup setup;
  setup.centre = centre_;
  setup.management = management_;
  setup.isVip = isVipUser;
  setup.settings = settings_;
  setup.openVip = openVip_;
  setup.settingsSaved = settingsSaved_;
  frame_ = std::make_unique<CDownloadCenterFrame>(std::move(setup));
  const win::HWND window = frame_->Create(parent, L"", kPopupStyle, kPopupExStyle);
  if (window == nullptr) {
    LOG(ERROR) << "The download-centre window could not be made";
    // Dropped so that a later call can try again.
    frame_.reset();
  }
  return window;
}

void DownloadCentreWindows::RunModal(win::HWND window) {
  if (!frame_ || frame_->GetHWND() != window) return;
  frame_->CenterWindow();
  frame_->ShowModal();
}

void DownloadCentreWindows::DestroyDownloadCentre(win::HWND window) {
  if (!frame_) return;
  // The handle is destroyed only while it is still this frame's live window, but the frame is
  // released either way.
  if (frame_->GetHWND() == window && win::IsWindow(window)) win::DestroyWindow(window);
  frame_.reset();
}

void DownloadCentreWindows::RunCleanEnvironment(win::HWND parent) {
  if (centre_ == nullptr || management_ == nullptr) return;
  ShowCleanEnvironment(*centre_, *management_, parent);
}

}  // namespace client_ui
