// The download centre's windows: the download-centre window and the clean-up window,
// created over the main window when the centre asks for them.
#pragma once

#include <functional>
#include <memory>

#include "games/download_centre_windows.h"
#include "ui/tools/download_centre_frame.h"

namespace client_ui {

// The VIP notice, owned by the download-centre window, centred and run modally.
void ShowOpenVip(win::HWND owner);

class DownloadCentreWindows : public games::IDownloadCentreWindows {
 public:
  // The centre and the management come from the client core once it is made.
  void Attach(games::DownloadCentre* centre, games::GameManagement* management);
  void SetSettingStore(foundation::SettingStore* settings) { settings_ = settings; }
  // Replaces the VIP notice (tests); by default the account windows' OpenVip notice.
  void SetOpenVip(std::function<void(win::HWND)> openVip) { openVip_ = std::move(openVip); }
  // Runs after the download centre's settings window was saved.
  void SetSettingsSaved(std::function<void()> saved) { settingsSaved_ = std::move(saved); }

  win::HWND CreateDownloadCentre(win::HWND parent, bool isVipUser) override;
  void RunModal(win::HWND window) override;
  void DestroyDownloadCentre(win::HWND window) override;
  void RunCleanEnvironment(win::HWND parent) override;

  // The open download-centre window, or null.
  CDownloadCenterFrame* Frame() const { return frame_.get(); }

 private:
  games::DownloadCentre* centre_ = nullptr;
  games::GameManagement* management_ = nullptr;
  foundation::SettingStore* settings_ = nullptr;
  std::function<void(win::HWND)> openVip_ = &ShowOpenVip;
  std::function<void()> settingsSaved_;
  std::unique_ptr<CDownloadCenterFrame> frame_;
};

}  // namespace client_ui
