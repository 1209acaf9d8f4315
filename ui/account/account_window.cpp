/*
 * Helpers the account windows share: finding the main window by its class name and posting to it,
 * and handing outside pages to the shell, where only http and https addresses reach the browser.
 */
#include "ui/account/account_window.h"

#include <algorithm>
#include <cctype>

#include "foundation/main_window_messages.h"
#include "foundation/text_conversions.h"
#include "platform/win/message_queue.h"
#include "platform/win/process.h"
#include "platform/win/show_window.h"
#include "platform/win/window_manager.h"
#include "webservices/service_urls.h"

namespace client_ui {

namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) ==
                  std::tolower(static_cast<unsigned char>(b));
         });
}

}  // namespace

win::HWND FindMainWindow() { return win::FindWindowW(foundation::kMainWindowClassName, nullptr); }

bool PostToMainWindow(win::UINT message, win::WPARAM wparam, win::LPARAM lparam) {
  const win::HWND main = FindMainWindow();
  return main != nullptr && win::PostMessageW(main, message, wparam, lparam);
}

void OpenInDefaultBrowser(const std::string& address) {
  // Any other scheme or bare text is dropped before it reaches the shell.
  if (!StartsWithNoCase(address, "http://") && !StartsWithNoCase(address, "https://")) return;
  win::ShellExecute(L"open", foundation::Utf8ToWide(address), L"", L"", win::SW_SHOWNORMAL);
}

void OpenWebMail(const std::wstring& account) {
  const size_t at = account.find(L'@');
  if (at == std::wstring::npos) return;
  win::ShellExecute(L"open", L"http://mail." + account.substr(at + 1), L"", L"", win::SW_SHOW);
}

std::string SiteAddress(std::string_view setting, std::string_view path) {
  std::string base = webservices::ServiceUrl(setting);
  if (base.empty()) return {};
  if (base.back() != '/') base += '/';
  return base + std::string(path);
}

}  // namespace client_ui
