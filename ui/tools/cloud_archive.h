// The modal cloud-save window of one game: back the save folder up to the cloud, restore
// the newest cloud backup or the local backup, with the engine's progress polled twice a
// second. It deletes itself (and its engine) when its window is gone.
#pragma once

#include <memory>
#include <string>

#include "games/product_info.h"
#include "platform/ui/progress.h"
#include "platform/ui/window_impl_base.h"
#include "webservices/cloud_save_engine.h"

namespace client_ui {

inline constexpr unsigned TIMER_CLOUD_POLL = 100;

// Posted to the window itself at the end of an operation: wParam 1 success, 0 failure.
inline constexpr ui::UINT WM_CLOUD_NOTHING_TO_BACK_UP = 1025;
inline constexpr ui::UINT WM_CLOUD_UPLOAD_ENDED = 1026;
inline constexpr ui::UINT WM_CLOUD_RESTORE_ENDED = 1027;
inline constexpr ui::UINT WM_CLOUD_LOCAL_RESTORE_ENDED = 1028;

class CloudArchive : public ui::WindowImplBase {
 public:
  CloudArchive(const games::GameInfo& game, const std::string& userId,
               const std::string& baseFolder);
  // The same with the engine's options given (tests).
  CloudArchive(const games::GameInfo& game, const std::string& userId,
               const std::string& baseFolder, webservices::CloudSaveOptions options);
  ~CloudArchive() override;

  webservices::CloudSaveEngine& Engine() { return *engine_; }
  void Notify(ui::Notification& notification) override;

 protected:
  const wchar_t* GetWindowClassName() const override { return L"CloudArchive"; }
  void OnFinalMessage(win::HWND) override { delete this; }
  std::wstring GetSkinFolder() const override { return L""; }
  std::wstring GetSkinFile() const override {
    return L"Authorization\\CloudArchive\\CloudArchive.xml";
  }
  void InitWindow() override;
  ui::LRESULT HandleCustomMessage(ui::UINT message, ui::WPARAM wparam, ui::LPARAM lparam,
                                  bool& handled) override;

 private:
  void ShowNoBackup();
  void ShowBackups();
  void ResetView();
  void StartBackup();
  void StartRestore(bool local);
  void OnPollTimer();
  void ShowProgress(float progress);
  void ShowOutcome(ui::UINT message, bool success);
  std::string SaveFolder() const;

  ui::Control* closeButton = nullptr;
  ui::Control* btnUpMin = nullptr;
  ui::Control* btnUpBig = nullptr;
  ui::Control* btnDownLoad = nullptr;
  ui::Control* noCloudArchiveTipsLabel1 = nullptr;
  ui::Control* noCloudArchiveTipsLabel2 = nullptr;
  ui::Control* noCloudArchiveTipsLabel3 = nullptr;
  ui::Control* gamenamelabel = nullptr;
  ui::Control* ProgressValue = nullptr;
  ui::Control* uploadingTips = nullptr;
  ui::Control* gameIcon = nullptr;
  ui::Control* localBackupTipLabel = nullptr;
  ui::Control* localBackupTimeLabel = nullptr;
  ui::Control* restoreLocalBackupButton = nullptr;
  ui::Progress* upprogress = nullptr;
  std::unique_ptr<webservices::CloudSaveEngine> engine_;
  games::GameInfo game_;
  std::wstring outcome_;  // what the last operation came to
};

// Opens the window for a game modally over `owner`; it deletes itself when closed.
void ShowCloudArchive(const games::GameInfo& game, const std::string& userId,
                      const std::string& baseFolder, win::HWND owner);

}  // namespace client_ui
