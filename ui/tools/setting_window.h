// The modal settings window: close-button and game-start behaviour, starting with the
// desktop session, the download folder and its free space, deleting packages after
// installation, speed limits and the update behaviour. It edits copies of the settings
// sections and writes them back when saved.
#pragma once

#include <string>

#include "foundation/setting_store.h"
#include "platform/ui/button.h"
#include "platform/ui/edit.h"
#include "platform/ui/window_impl_base.h"

namespace client_ui {

inline constexpr wchar_t kChooseFolderTitle[] = L"安装包存储目录";
inline constexpr wchar_t kChooseAFolderText[] = L"请选择一个文件夹!";
inline constexpr wchar_t kConfirmResetText[] = L"是否恢复默认设置？";
inline constexpr wchar_t kLimitNotNumberText[] = L"限速值必须是数字|请输入0到9999之间的整数";

class CSettingWindow : public ui::WindowImplBase {
 public:
  explicit CSettingWindow(foundation::SettingStore& store);

  // Opens on the download page instead of the basic one (set before creating the window).
  void OpenOnDownloadPage() { openOnDownloadPage_ = true; }
  bool IsSaved() const { return saved; }

  void Notify(ui::Notification& notification) override;

 protected:
  const wchar_t* GetWindowClassName() const override { return L"SettingWindow"; }
  ui::UINT GetClassStyle() const override {
    return ui::CS_VREDRAW | ui::CS_HREDRAW | ui::CS_DBLCLKS | ui::CS_SAVEBITS;
  }
  void OnFinalMessage(win::HWND) override {}
  std::wstring GetSkinFolder() const override { return L""; }
  std::wstring GetSkinFile() const override { return L"SettingFrame\\SettingFrame2.xml"; }
  void InitWindow() override;

 private:
  void LoadBasicOptions();
  void LoadDownloadOptions();
  void LoadUpdateOptions();
  void ShowDownloadFolder(const std::wstring& folder);
  void ApplyLanguageTexts();
  void ShowPage(ui::Control* page);
  void ChooseDownloadFolder();
  void RestoreDefaults();
  void Save();
  // False (with a message) when the edits or the folder cannot be saved.
  bool CheckBeforeSaving();
  void StoreDownloadFields();
  void SaveUpdateIfChanged();
  static void Select(ui::Option* option, bool selected);

  foundation::SettingStore& store_;
  foundation::AccountSetting account_;
  foundation::BasicSetting basic_;
  foundation::DownloadSetting download_;
  foundation::UpdateSetting update_;
  std::wstring limitText_;
  std::wstring uploadLimitText_;
  bool closeOptionChanged_ = false;
  bool gameStartOptionChanged_ = false;
  bool autoStartOptionChanged_ = false;
  bool updateOptionChanged_ = false;
  bool saved = false;
  bool openOnDownloadPage_ = false;

  ui::Control* closeButton = nullptr;
  ui::Control* cancleButton = nullptr;
  ui::Control* saveButton = nullptr;
  ui::Control* resetButton = nullptr;
  ui::Option* basicSetOption = nullptr;
  ui::Option* downloadSetOption = nullptr;
  ui::Option* updateSetOption = nullptr;
  ui::Control* basicSetContent = nullptr;
  ui::Control* downloadSetContent = nullptr;
  ui::Control* updateSetContent = nullptr;
  ui::Option* toTrayOption = nullptr;
  ui::Option* toExitOption = nullptr;
  ui::Option* mainFrameOpenOption = nullptr;
  ui::Option* minToTrayOption = nullptr;
  ui::Option* autoStartOption = nullptr;
  ui::Edit* bagContent = nullptr;
  ui::Control* checkContent = nullptr;
  ui::Control* openButton = nullptr;
  ui::Control* spaceone = nullptr;
  ui::Option* deletebag = nullptr;
  ui::Option* limitingOption = nullptr;
  ui::Edit* limitingEdit = nullptr;
  ui::Option* uploadLimitOp = nullptr;
  ui::Edit* uploadLimitEdit = nullptr;
  ui::Option* startgameUpdate = nullptr;
  ui::Option* closeUpdate = nullptr;
  ui::Option* noticeUpdate = nullptr;
};

// The free bytes of the folder's drive in whole GiB, as "%dGB" (0 when unreadable).
std::wstring FreeSpaceText(const std::wstring& folder);

}  // namespace client_ui
