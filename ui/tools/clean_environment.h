// The game-file clean-up window: the finished downloads (packages kept in the download
// folder), newest key first, each with its folder and a delete button; several can be
// deleted at once. It deletes itself when its window is gone.
#pragma once

#include <string>
#include <vector>

#include "games/download_centre.h"
#include "games/game_management.h"
#include "platform/ui/button.h"
#include "platform/ui/container.h"
#include "platform/ui/window_impl_base.h"

namespace client_ui {

inline constexpr wchar_t kSelectToDeleteText[] = L"请您选择要删除的选项!";
inline constexpr wchar_t kConfirmDeleteFilesText[] = L"您确定要删除所选文件？";

class CleanEnvironment : public ui::WindowImplBase {
 public:
  CleanEnvironment(games::DownloadCentre& centre, games::GameManagement& management);

  struct Row {
    std::string key;
    std::wstring name;
    std::wstring size;
    std::wstring picture;
    ui::Option* check = nullptr;
    ui::Control* open = nullptr;
    ui::Control* remove = nullptr;
  };
  const std::vector<Row>& Rows() const { return rows_; }
  // How many select-all notices were made, and the window of the last one.
  int NoticesShown() const { return noticesShown_; }
  win::HWND LastNotice() const { return lastNotice_; }

  void Notify(ui::Notification& notification) override;

 protected:
  const wchar_t* GetWindowClassName() const override { return L"CleanEnvironment"; }
  void OnFinalMessage(win::HWND) override { delete this; }
  std::wstring GetSkinFolder() const override { return L""; }
  std::wstring GetSkinFile() const override {
    return L"Authorization\\CleanEnvironment\\CleanEnvironment.xml";
  }
  void InitWindow() override;
  ui::LRESULT HandleCustomMessage(ui::UINT, ui::WPARAM, ui::LPARAM, bool& handled) override {
    handled = false;
    return 0;
  }

 private:
  void RemoveRow(std::size_t index);
  void SelectAll(bool selected);
  void ShowNotice();

  games::DownloadCentre& centre_;
  games::GameManagement& management_;
  games::TaskKeySet finished_;
  ui::Control* closeButton = nullptr;
  ui::Container* listLayoutUI3 = nullptr;
  ui::Option* btnallselect = nullptr;
  std::vector<Row> rows_;
  int noticesShown_ = 0;
  win::HWND lastNotice_ = nullptr;
};

// Opens the window modally over `owner`; it deletes itself when closed.
void ShowCleanEnvironment(games::DownloadCentre& centre, games::GameManagement& management,
                          win::HWND owner);

}  // namespace client_ui
