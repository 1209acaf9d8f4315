// The one modal message box of the client: errors, notices and questions, each shown over
// an owner window by one of the five Show functions, which answer which button closed it.
#pragma once

#include <string>

#include "platform/ui/label.h"
#include "platform/ui/window_impl_base.h"

namespace client_ui {

enum MessageBoxKind {
  kMessageBoxError = 0,
  kMessageBoxSuccess = 1,
  kMessageBoxPlain = 2,
  kMessageBoxWarning = 3,  // also questions
};

enum MessageBoxResult {
  kMessageBoxOk = 0,
  kMessageBoxCancel = 1,
  kMessageBoxClosed = 2,  // closeButton, Escape, Alt+F4, the end of the owner, ...
  kMessageBoxNotShown = 3,  // the box could not be made (its skin, the display): nobody answered
};

class CCommonMsgbox : public ui::WindowImplBase {
 public:
  // Shows the box modally over `owner` (see the Show functions); returns 1. The answer is
  // GetResult() afterwards, kMessageBoxNotShown (and a log line why) when it could not be made.
  // A "|" in `text` divides the main line from a smaller second line; an empty `cancelText`
  // gives a box with one button.
  int ShowMessage(win::HWND owner, int kind, const std::wstring& text,
                  const std::wstring& okText, const std::wstring& cancelText);
  // A MessageBoxResult; kMessageBoxClosed until a button sets it.
  int GetResult() const { return result; }

  void Notify(ui::Notification& notification) override;

 protected:
  const wchar_t* GetWindowClassName() const override { return L"CommonMsgBox"; }
  ui::UINT GetClassStyle() const override { return ui::CS_DBLCLKS; }
  void OnFinalMessage(win::HWND) override {}
  std::wstring GetSkinFolder() const override { return L""; }
  std::wstring GetSkinFile() const override { return L"ComomnMsgbox.xml"; }
  void InitWindow() override;
  ui::LRESULT HandleCustomMessage(ui::UINT message, ui::WPARAM wparam, ui::LPARAM lparam,
                                  bool& handled) override;

 private:
  void SetMessageText();

  int kind = kMessageBoxPlain;
  std::wstring text;
  std::wstring smallText;
  std::wstring okText;
  std::wstring cancelText;
  win::HWND owner = nullptr;
  int result = kMessageBoxClosed;
  ui::Control* closeButton = nullptr;
  ui::Control* imageLabel = nullptr;
  ui::Label* messageLabel = nullptr;
  ui::Control* okButton = nullptr;
  ui::Control* cancleButton = nullptr;
  ui::Label* smallmessageLabel = nullptr;
};

// Each builds a box, shows it modally over `owner`, destroys it and returns its
// MessageBoxResult; the log has a line with the box's text and its answer. A caller acting on
// kMessageBoxOk does nothing for any other result. Call them on the thread that owns `owner`.
int ShowErrorBox(const std::wstring& text, win::HWND owner);
int ShowInfoBox(const std::wstring& text, win::HWND owner);
int ShowConfirmBox(const std::wstring& text, win::HWND owner);
int ShowChoiceBox(const std::wstring& text, const std::wstring& okText,
                  const std::wstring& cancelText, win::HWND owner);
int ShowConfirmBoxEx(const std::wstring& text, const std::wstring& okText,
                     const std::wstring& cancelText, win::HWND owner);

// The question before a download that a page, another program or the command line asked for,
// and its buttons.
inline constexpr wchar_t kConfirmInstallGameText[] = L"是否下载并安装%s？";
inline constexpr wchar_t kConfirmInstallText[] = L"是否下载并安装该游戏？";
inline constexpr wchar_t kConfirmInstallOk[] = L"下载";
inline constexpr wchar_t kConfirmInstallCancel[] = L"取消";

}  // namespace client_ui
