// The About window of the main menu: the program's version and a close button.
#pragma once

#include <string>

#include "platform/ui/window_impl_base.h"

namespace client_ui {

// "v" and the version cut after its first "." and the five characters behind it (whole
// when it has no "." or is shorter).
std::wstring ShortVersionText(const std::wstring& fileVersion);

class AboutWnd : public ui::WindowImplBase {
 public:
  void Notify(ui::Notification& notification) override;

 protected:
  const wchar_t* GetWindowClassName() const override { return L"AboutWnd"; }
  ui::UINT GetClassStyle() const override { return ui::CS_DBLCLKS; }
  void OnFinalMessage(win::HWND) override {}
  std::wstring GetSkinFolder() const override { return L""; }
  std::wstring GetSkinFile() const override { return L"mainAbout.xml"; }
  void InitWindow() override;

 private:
  ui::Control* close = nullptr;
  ui::Control* versionLabel = nullptr;
};

// Opens the window owned by `owner`, centred and modal; returns when it is closed.
void ShowAboutWindow(win::HWND owner);

}  // namespace client_ui
