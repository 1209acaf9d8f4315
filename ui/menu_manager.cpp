/*
 * Builds the popup menus of the main window, the personal card and the game tiles, and carries out
 * the item a user clicks. Each Show method hands Build the owner window's class, a horizontal
 * offset, a size and the item attribute strings. Build turns the click point into screen
 * coordinates and opens a CMyMenuWnd with this manager as its IDealNotify target. When an item is
 * clicked, the menu calls back into Deal with its kind and the item name, and Deal posts the
 * matching message to the main window. Game and delete items also carry the game id read from the
 * clicked tile's parent.
 */
#include "ui/menu_manager.h"

#include <glog/logging.h>

#include <cstdlib>

#include "foundation/main_window_messages.h"
#include "platform/ui/window_base.h"
#include "platform/win/message_queue.h"
#include "platform/win/window_manager.h"

namespace client_ui {
namespace {

// A private message posted to the personal card window after some personal menu items, so the card
// closes once it has handed off the action.
constexpr win::UINT WM_CLOSE_PERSONAL_CARD = 36779;

// The game id in the user data of the tile that holds the sender; 0 when there is none.
int GameIdOfTile(ui::Control* sender) {
  // The id lives on the tile, the sender's parent, not on the sender. A missing sender or parent
  // gives 0, which Deal treats as "no game".
  if (sender == nullptr || sender->GetParent() == nullptr) return 0;
  const std::wstring& data = sender->GetParent()->GetUserData();
  wchar_t* end = nullptr;
  // Base 10. Trailing text after the digits is accepted: "42x" stops at 'x' and yields 42.
  const long id = std::wcstol(data.c_str(), &end, 10);
  // Rejects empty text, text with no leading number ("abc" leaves end at the start) and ids of 0
  // or below. Valid ids are therefore 1 and up, and 0 is free to mean "none".
  if (data.empty() || end == data.c_str() || id <= 0 || id > INT32_MAX) return 0;
  return static_cast<int>(id);
}

}  // namespace

CMyMenuWnd* CMenuManager::Build(const wchar_t* windowClass, int kind, const ui::Notification& notification,
                                int xOffset, int cx, int cy, std::initializer_list<const wchar_t*> items) {
  const win::HWND window = win::FindWindowW(windowClass, nullptr);
  // The notification point is in the owner's client coordinates. Subtracting the offset means a
  // negative offset moves the menu right: a point of (100, 20) with offset -50 gives x = 150.
  ui::Point point{notification.point.x - xOffset, notification.point.y};
  // Adds the owner window's top-left corner. With the window at (300, 200), the example point
  // becomes (450, 220). When the owner cannot be found, the point stays in client coordinates.
  if (const ui::WindowBase* base = ui::WindowBase::FromHandle(window)) {
    point.x += base->GetWindowRect().left;
    point.y += base->GetWindowRect().top;
  }
  // On success the menu deletes itself at its final message, so the caller must not delete the
  // returned pointer.
  auto* menu = new CMyMenuWnd();
  if (!menu->Open(window, this, kind, notification.sender, point.x, point.y)) {
    // Not created: no final message will delete it.
    delete menu;
    return nullptr;
  }
  // Open created the window without a size. Sizing afterwards also pushes the menu back onto the
  // work area with its real dimensions.
  menu->SetSize(cx, cy);
  for (const wchar_t* item : items) menu->AddItem(item);
  return menu;
}

CMyMenuWnd* CMenuManager::ShowMainMenu(int kind, const ui::Notification& notification) {
  // Five items of 25 pixels give the height of 125. An offset of -50 opens the menu 50 pixels to
  // the right of the click.
  CMyMenuWnd* menu = Build(foundation::kMainWindowClassName, kind, notification, -50, 90, 125,
                           {L"name=\"基本设置\" text=\"基本设置\" height=\"25\" bkimage=\"file='basic_setup.png' dest='9,7,21,19' source='0,0,12,12'\" itemhotimage=\"file='basic_setup.png' dest='12,10,30,26' source='0,20,18,36'\" ",
                            L"name=\"账号管理\" text=\"账号管理\" height=\"25\" ",
                            L"name=\"客服帮助\" text=\"客服帮助\" height=\"25\" bkimage=\"file='kefu.png' dest='9,7,21,19' source='0,0,12,12'\" ",
                            L"name=\"关于\" text=\"关于\" height=\"25\" ",
                            L"name=\"退出盒子\" text=\"退出盒子\" height=\"25\" bkimage=\"file='quit.png' dest='9,7,21,19' source='0,0,12,12'\""});
  // Once the items are in, the list's own itemhotimage attribute is emptied. This is skipped when
  // the menu did not open or the skin has no list.
  if (menu != nullptr && menu->GetList() != nullptr) menu->GetList()->SetAttribute(L"itemhotimage", L"");
  return menu;
}

CMyMenuWnd* CMenuManager::ShowPersonalMenu(int kind, const ui::Notification& notification) {
  // The owner is the personal card window, not the main window. Three 25-pixel items give the
  // height of 75.
  return Build(kPersonalCardClassName, kind, notification, -80, 90, 75,
               {L"name=\"个人中心\" text=\"个人中心\" height=\"25\" ", L"name=\"修改密码\" text=\"修改密码\" height=\"25\" ",
                L"name=\"注销登录\" text=\"注销登录\" height=\"25\" "});
}

CMyMenuWnd* CMenuManager::ShowGameMenu(int kind, const ui::Notification& notification) {
  // Deal matches on the item name, not the shown text. One item here has a name that differs from
  // its text, so a change to the name must also be made in Deal.
  return Build(foundation::kMainWindowClassName, kind, notification, 0, 120, 150,
               {L"name=\"运行游戏\" text=\"运行游戏\" height=\"25\" bkimage=\"file='yunxing.png' dest='9,7,21,19' source='0,0,12,12'\" ",
                L"name=\"游戏设置\" text=\"游戏设置\" height=\"25\" bkimage=\"file='youxishezhi.png' dest='9,7,21,19' source='0,0,12,12'\" ",
                L"name=\"创建快捷方式\" text=\"创建快捷方式\" height=\"25\" ",
                L"name=\"游戏目录\" text=\"安装目录\" height=\"25\" bkimage=\"file='youximulu.png' dest='9,7,21,19' source='0,0,12,12'\" ",
                L"name=\"卸载游戏\" text=\"卸载游戏\" height=\"25\" bkimage=\"file='xiezai.png' dest='9,7,21,19' source='0,0,12,12'\""});
}

CMyMenuWnd* CMenuManager::ShowDeleteMenu(int kind, const ui::Notification& notification) {
  // A single 25-pixel item, opened at the click point with no offset.
  return Build(foundation::kMainWindowClassName, kind, notification, 0, 110, 25,
               {L"name=\"删除\" text=\"删除\" height=\"25\""});
}

bool CMenuManager::Deal(ui::Control* sender, int kind, const std::wstring& itemName) {
  const win::HWND main = win::FindWindowW(foundation::kMainWindowClassName, nullptr);
  // The main window handle is looked up once per call and captured by value. All actions are
  // posted, so none of them runs inside the menu's own notification.
  auto post = [main](win::UINT message, win::WPARAM wparam = 0) { win::PostMessageW(main, message, wparam, 0); };
  // Looks for the card window afresh each time and posts nothing when it is not open.
  auto closeCard = [] {
    const win::HWND card = win::FindWindowW(kPersonalCardClassName, nullptr);
    if (card != nullptr) win::PostMessageW(card, WM_CLOSE_PERSONAL_CARD, 0, 0);
  };
  switch (kind) {
    case kMainMenu:
      if (itemName == L"基本设置") post(foundation::WM_SHOW_SETTINGS);
      else if (itemName == L"退出盒子") post(foundation::WM_EXIT);
      else if (itemName == L"账号管理") post(foundation::WM_SHOW_ACCOUNT_PAGE);
      else if (itemName == L"客服帮助") post(foundation::WM_OPEN_CUSTOMER_SERVICE);
      else if (itemName == L"关于") post(foundation::WM_SHOW_ABOUT);
      break;
    case kPersonalMenu:
      // Personal items that open another page or end the session also close the card; the account
      // management item leaves it open.
      if (itemName == L"账号管理") {
        post(foundation::WM_SHOW_ACCOUNT_PAGE);
      } else if (itemName == L"注销登录") {
        post(foundation::WM_LOGOUT);
        closeCard();
      } else if (itemName == L"个人中心") {
        post(foundation::WM_OPEN_ACCOUNT_CENTRE);
        closeCard();
      } else if (itemName == L"修改密码") {
        post(foundation::WM_OPEN_PASSWORD_PAGE);
        closeCard();
      }
      break;
    case kGameMenu: {
      const int id = GameIdOfTile(sender);
      // Without a valid id nothing is posted, so a game action never reaches the main window with
      // game id 0.
      if (id == 0) {
        LOG(WARNING) << "game menu: the tile holds no game id";
        break;
      }
      // The game id travels in WPARAM. For example, tile data "42" gives wparam 42.
      if (itemName == L"运行游戏") post(foundation::WM_RUN_GAME, id);
      else if (itemName == L"游戏设置") post(foundation::WM_GAME_SETTINGS, id);
      else if (itemName == L"游戏目录") post(foundation::WM_OPEN_GAME_FOLDER, id);
      else if (itemName == L"卸载游戏") post(foundation::WM_UNINSTALL_GAME, id);
      else if (itemName == L"创建快捷方式") post(foundation::WM_CREATE_SHORTCUT, id);
      break;
    }
    case kDeleteMenu: {
      const int id = GameIdOfTile(sender);
      if (id == 0) {
        LOG(WARNING) << "delete menu: the tile holds no game id";
        break;
      }
      if (itemName == L"删除") post(foundation::WM_DELETE_GAME, id);
      break;
    }
    default:
      break;
  }
  // Returns true whatever the kind or item, including names that match nothing. The shown caller
  // in CMyMenuWnd::Notify ignores the value.
  return true;
}

}  // namespace client_ui
