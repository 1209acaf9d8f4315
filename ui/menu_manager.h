// Builds the four popup menus (main, personal, game and delete menu) and turns a chosen
// item into the private message it stands for, posted to the main window.
#pragma once

#include <string>

#include "platform/ui/notification.h"
#include "ui/menu_window.h"

namespace client_ui {

inline constexpr wchar_t kPersonalCardClassName[] = L"PersonalWnd";

class CMenuManager : public IDealNotify {
 public:
  // Each opens a new menu at the notification's point (client coordinates of the window
  // named in its table), offset to the left by the menu's offset. Null when it could not open.
  CMyMenuWnd* ShowMainMenu(int kind, const ui::Notification& notification);
  CMyMenuWnd* ShowPersonalMenu(int kind, const ui::Notification& notification);
  CMyMenuWnd* ShowGameMenu(int kind, const ui::Notification& notification);
  CMyMenuWnd* ShowDeleteMenu(int kind, const ui::Notification& notification);

  bool Deal(ui::Control* sender, int kind, const std::wstring& itemName) override;

 private:
  CMyMenuWnd* Build(const wchar_t* windowClass, int kind, const ui::Notification& notification, int xOffset,
                    int cx, int cy, std::initializer_list<const wchar_t*> items);
};

}  // namespace client_ui
