/*
 * A popup menu window that is either filled by a builder that gets item clicks through
 * IDealNotify, or used as a tray menu that posts fixed messages to its owner. Open or Init records
 * where clicks go and then creates and shows the window through CreateAt. SetSize and AddItem then
 * fill it. The stored point is the anchor that KeepOnWorkArea uses to keep the menu on screen. The
 * menu closes when focus leaves it or an item is selected, and it frees itself at its final
 * message.
 */
#include "ui/menu_window.h"

#include <glog/logging.h>

#include <memory>

#include "foundation/main_window_messages.h"
#include "platform/win/message_queue.h"

namespace client_ui {
namespace {

// The value of WM_NCACTIVATE.
constexpr win::UINT kNcActivate = 0x0086;

}  // namespace

win::UINT TrayItemMessage(const std::wstring& itemName) {
  static const struct {
    const wchar_t* name;
    win::UINT message;
  } kItems[] = {
      {L"退出", foundation::WM_MENU_EXIT},     {L"游戏库", foundation::WM_MENU_GAME_LIBRARY},
      {L"商城", foundation::WM_MENU_SHOP},     {L"新闻", foundation::WM_MENU_NEWS},
      {L"话题", foundation::WM_MENU_TOPICS},   {L"设置", foundation::WM_MENU_SETTINGS},
      {L"我的", foundation::WM_MENU_MY_GAMES},
  };
  // Linear search over seven entries. The first exact, case-sensitive name match wins.
  for (const auto& item : kItems)
    if (itemName == item.name) return item.message;
  return 0;
}

bool CMyMenuWnd::Open(win::HWND owner_window, IDealNotify* target, int menu_kind, ui::Control* menu_sender,
                      int x, int y) {
  // Refuses before anything is stored or created, so a false return leaves no window behind and
  // the caller still owns the object.
  if (target == nullptr || menu_sender == nullptr) return false;
  // Stored before creation so that the target, kind and sender are already in place for any
  // notification the new window delivers. Owner is not set, so Notify uses the builder path.
  dealTarget = target;
  kind = menu_kind;
  sender = menu_sender;
  return CreateAt(owner_window, x, y);
}

bool CMyMenuWnd::Init(win::HWND owner_window, int x, int y) {
  // Tray mode leaves dealTarget null, which sends clicks in Notify to TrayItemMessage and the
  // owner.
  owner = owner_window;
  return CreateAt(owner_window, x, y);
}

bool CMyMenuWnd::CreateAt(win::HWND owner_window, int x, int y) {
  point = {x, y};
  const ui::DWORD style = ui::WS_POPUP | ui::WS_VISIBLE | ui::WS_CLIPSIBLINGS | ui::WS_CLIPCHILDREN;
  if (Create(owner_window, L"", style, ui::WS_EX_TOOLWINDOW, x, y, 0, 0) == nullptr) {
    LOG(ERROR) << "menu: the window could not be made (skin Menu.xml)";
    return false;
  }
  // Runs before the window is shown, so it never appears off the work area.
  KeepOnWorkArea();
  ShowWindow(true, true);
  // The owner keeps its active caption.
  if (owner_window != nullptr) win::SendMessageW(owner_window, kNcActivate, 1, 0);
  return true;
}

void CMyMenuWnd::InitWindow() {
  GetPaintManager().SetRoundCorner({3, 3});
  // Null when Menu.xml has no control named "menu". AddItem then adds nothing, and GetList returns
  // null.
  list = GetPaintManager().FindControlAs<ui::List>(L"menu");
}

void CMyMenuWnd::SetSize(int cx, int cy) {
  const ui::Rect r = GetWindowRect();
  // Keeps the current top-left corner. KeepOnWorkArea then moves it back from the stored point,
  // since the size may now cross the screen edge.
  MoveWindow({r.left, r.top, r.left + cx, r.top + cy});
  KeepOnWorkArea();
}

void CMyMenuWnd::KeepOnWorkArea() {
  const ui::Rect work = ui::GetScreenWorkArea();
  const ui::Rect r = GetWindowRect();
  const int w = r.Width();
  const int h = r.Height();
  int left = point.x;
  int top = point.y;
  // Only the bottom and right edges are checked. With a work area bottom of 1080, y 1000 and a
  // height of 125, the top becomes 955. A menu taller than the work area goes to 0.
  if (top + h > work.bottom) top = h > work.Height() ? 0 : work.bottom - h;
  if (left + w > work.right) left = w > work.Width() ? 0 : work.right - w;
  MoveWindow({left, top, left + w, top + h});
}

ui::ListLabelElement* CMyMenuWnd::AddItem(std::wstring_view attributes) {
  if (list == nullptr) return nullptr;
  auto item = std::make_unique<ui::ListLabelElement>();
  item->ApplyAttributeList(attributes);
  // Ownership of the item passes to the list. The returned pointer is the list's own.
  return static_cast<ui::ListLabelElement*>(list->Add(std::move(item)));
}

void CMyMenuWnd::OnKillFocus(win::HWND gettingFocus) {
  // Closes only when the focus goes to another window; focus moving within the menu's own window
  // keeps it open.
  if (gettingFocus != GetHWND()) Close();
}

ui::LRESULT CMyMenuWnd::HandleCustomMessage(ui::UINT message, ui::WPARAM wparam, ui::LPARAM, bool& handled) {
  if (message == ui::WM_KILLFOCUS) OnKillFocus(reinterpret_cast<win::HWND>(wparam));
  // Left unhandled so the base class still processes every message, WM_KILLFOCUS included.
  handled = false;
  return 0;
}

void CMyMenuWnd::Notify(ui::Notification& notification) {
  if (notification.type == ui::notify::kItemSelect) {
    Close();
  } else if (notification.type == ui::notify::kItemClick && notification.sender != nullptr) {
    const std::wstring name = notification.sender->GetName();
    if (dealTarget != nullptr) {
      // Passes the control the menu was opened for, not the clicked item; the item is identified
      // only by its name.
      dealTarget->Deal(sender, kind, name);
    } else if (owner != nullptr) {
      const win::UINT message = TrayItemMessage(name);
      if (message != 0) win::PostMessageW(owner, message, 0, 0);
    }
  }
}

}  // namespace client_ui
