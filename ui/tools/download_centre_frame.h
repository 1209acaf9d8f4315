// The modal download-centre window: the downloading and completed tasks of the download
// centre on two tabs, their progress refreshed every second, and the row actions (pause or
// resume, delete, reinstall, open the folder, speed up).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "games/download_centre.h"
#include "games/game_management.h"
#include "platform/ui/button.h"
#include "platform/ui/window_impl_base.h"
#include "ui/tools/download_rows.h"

namespace foundation {
class SettingStore;
}

namespace client_ui {

// Timers of the window.
inline constexpr unsigned kTimerRefreshRows = 100;
inline constexpr unsigned kTimerInstallStates = 101;
inline constexpr unsigned kTimerRemainingTime = 102;

inline constexpr wchar_t kConfirmDeleteText[] = L"您确定要删除已下载的内容?";
inline constexpr wchar_t kConfirmReinstallText[] = L"您确定要重装此游戏?";
inline constexpr wchar_t kReinstallRunningText[] = L"%s 正在运行，请先退出游戏再重装";
inline constexpr wchar_t kPackageMissingText[] = L"找不到安装包，是否重新下载?";
// A speed-up that changed nothing: no VIP web seed is set, or the transfer did not take it.
inline constexpr wchar_t kVipUnavailableText[] = L"加速服务器暂不可用，本次下载未加速";
// 打开目录 when no program opens folders: where the files are.
inline constexpr wchar_t kFolderNotOpenedText[] = L"无法打开文件夹|安装包所在的文件夹：%s";
inline constexpr wchar_t kWaitingText[] = L"等待下载";
inline constexpr wchar_t kPausedText[] = L"已暂停";
// A finished task whose installer was started and never seen to end.
inline constexpr wchar_t kInstallCutShortText[] = L"安装未完成";

// What the window works with besides the download centre.
struct DownloadCentreFrameSetup {
  games::DownloadCentre* centre = nullptr;
  games::GameManagement* management = nullptr;
  bool isVip = false;
  foundation::SettingStore* settings = nullptr;  // SettingStore::Instance() when null
  // Shows the VIP offer modally over the given owner; nothing when empty.
  std::function<void(win::HWND owner)> openVip;
  // Runs when the settings window opened here was saved (the download speed limit is
  // applied from it); nothing when empty.
  std::function<void()> settingsSaved;
};

class CDownloadCenterFrame : public ui::WindowImplBase {
 public:
  explicit CDownloadCenterFrame(DownloadCentreFrameSetup setup);

  void UpdateDownloadingCount();
  void UpdateCompletedCount();
  void ShowDownloadingList();
  void ShowCompletedList();
  void FillDownloadingRows();
  void RefreshRows();
  void RefreshInstallStates();
  // Remaining time of each downloading row, as "hours:minutes" in its speed text's tooltip.
  void RefreshRemainingTimes();

  void DeleteDownloadingTask(int index);
  void TogglePause(int index);
  void ReinstallTask(int index);
  void OpenFiles(int index);
  void RemoveCompletedTask(int index);
  void DeleteCheckedRows(bool downloadingTab);
  void OnVipLoad(int index);
  void ShowDownloadSettings();

  games::DownloadCentre& Centre() { return *setup_.centre; }
  games::GameManagement& Management() { return *setup_.management; }
  CDownloadLayout* Layout() const { return downloadList; }

  void Notify(ui::Notification& notification) override;
  std::unique_ptr<ui::Control> CreateControl(std::wstring_view class_name) override;

 protected:
  const wchar_t* GetWindowClassName() const override { return L"DownloadCenterFrame"; }
  ui::UINT GetClassStyle() const override { return ui::CS_DBLCLKS; }
  void OnFinalMessage(win::HWND) override {}
  std::wstring GetSkinFolder() const override { return L""; }
  std::wstring GetSkinFile() const override { return L"DownloadCenter\\DownloadManager.xml"; }
  void InitWindow() override;
  ui::LRESULT HandleCustomMessage(ui::UINT message, ui::WPARAM wparam, ui::LPARAM lparam,
                                  bool& handled) override;

 private:
  bool ConfirmDelete();
  bool ConfirmReinstall();
  std::shared_ptr<games::DownloadTaskInfo> TaskOfRow(int index);
  void RemoveRow(int index);
  void StartTimer(unsigned id);
  void StopTimer(unsigned id);

  DownloadCentreFrameSetup setup_;
  bool isVip = false;
  ui::Control* closeButton = nullptr;
  ui::Option* downloadingOption = nullptr;
  ui::Option* downloadCompleteOption = nullptr;
  ui::Control* downloadSet = nullptr;
  CDownloadLayout* downloadList = nullptr;
  ui::Control* DownloadFrame = nullptr;
  ui::Option* checkall = nullptr;
  ui::Control* deletecheck = nullptr;
  DownloadRowBuilder rowBuilder_;
};

}  // namespace client_ui
