// What the account windows share: the popup styles their openers create them with, the
// main window they post to, and the outside pages they open.
#pragma once

#include <string>
#include <string_view>

#include "platform/ui/window_constants.h"
#include "platform/win/window_types.h"

namespace client_ui {

// A modal dialog owned by its opener.
inline constexpr ui::DWORD kDialogStyle =
    ui::WS_POPUP | ui::WS_VISIBLE | ui::WS_CLIPSIBLINGS | ui::WS_CLIPCHILDREN;
inline constexpr ui::DWORD kDialogExStyle = ui::WS_EX_TOOLWINDOW;

// The main window of this process, found by its class name; null when there is none.
win::HWND FindMainWindow();
// Posts to the main window; false when there is none.
bool PostToMainWindow(win::UINT message, win::WPARAM wparam = 0, win::LPARAM lparam = 0);

// Opens a web address (http or https, letter case ignored) in the default browser; any
// other text is ignored.
void OpenInDefaultBrowser(const std::string& address);
// The web mail site of an account's domain: "http://mail." and the text behind the first
// "@"; nothing when the account has no "@".
void OpenWebMail(const std::wstring& account);
// The address of a site setting joined with a path; empty when the setting is missing.
std::string SiteAddress(std::string_view setting, std::string_view path);

}  // namespace client_ui
