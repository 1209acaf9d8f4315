// The popup menu window: a list of items next to a button, a tile or the tray icon that
// closes when it loses the focus or an item is chosen. In builder mode a chosen item goes
// to its IDealNotify; in tray mode it becomes a menu message posted to the owner.
#pragma once

#include <string>

#include "platform/ui/list.h"
#include "platform/ui/window_impl_base.h"

namespace client_ui {

enum MenuKind { kMainMenu = 0, kPersonalMenu = 1, kGameMenu = 2, kDeleteMenu = 3 };

class IDealNotify {
 public:
  virtual ~IDealNotify() = default;
  virtual bool Deal(ui::Control* sender, int kind, const std::wstring& itemName) = 0;
};

// The message a tray-mode item name posts (0 for a name without one).
win::UINT TrayItemMessage(const std::wstring& itemName);

class CMyMenuWnd : public ui::WindowImplBase {
 public:
  // Builder mode, owned by `owner` (the sender's window); nothing when target or sender is
  // null. The top-left corner goes to (x, y) in screen coordinates, kept on the work area.
  bool Open(win::HWND owner, IDealNotify* target, int kind, ui::Control* sender, int x, int y);
  // Tray mode: chosen items post their menu message to `owner`.
  bool Init(win::HWND owner, int x, int y);
  // Gives the menu its size (its place stays).
  void SetSize(int cx, int cy);
  // Appends an item made from a skin attribute list.
  ui::ListLabelElement* AddItem(std::wstring_view attributes);
  ui::List* GetList() const { return list; }

  void Notify(ui::Notification& notification) override;

 protected:
  const wchar_t* GetWindowClassName() const override { return L"UIMenuWnd"; }
  ui::UINT GetClassStyle() const override { return ui::CS_DBLCLKS; }
  void OnFinalMessage(win::HWND) override { delete this; }
  std::wstring GetSkinFolder() const override { return L""; }
  std::wstring GetSkinFile() const override { return L"Menu.xml"; }
  void InitWindow() override;
  ui::LRESULT HandleCustomMessage(ui::UINT message, ui::WPARAM wparam, ui::LPARAM lparam, bool& handled) override;

 private:
  bool CreateAt(win::HWND owner_window, int x, int y);
  void KeepOnWorkArea();
  void OnKillFocus(win::HWND gettingFocus);

  ui::List* list = nullptr;
  ui::Point point;
  IDealNotify* dealTarget = nullptr;
  int kind = kMainMenu;
  ui::Control* sender = nullptr;
  win::HWND owner = nullptr;
};

}  // namespace client_ui
