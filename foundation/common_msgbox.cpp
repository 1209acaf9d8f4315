/*
 * Implements the modal message box and the free Show functions that wrap it. Each Show function
 * makes a box as a local and calls ShowMessage. ShowMessage stores the kind, text and captions in
 * fields before Create, because InitWindow reads them when it finds and fills the skin's controls.
 * SetMessageText then splits the text at the first bar, and the modal run shows the window. Notify
 * records in result which button closed the box, and Show returns that result after ShowMessage
 * logs it.
 */
#include "foundation/common_msgbox.h"

#include <glog/logging.h>

#include "foundation/text_conversions.h"

namespace client_ui {

namespace {

constexpr wchar_t kClose[] = L"关闭";
constexpr wchar_t kOk[] = L"确定";
constexpr wchar_t kCancel[] = L"取消";

// The look of each kind: the icon and the colour of the main line.
struct KindLook {
  const wchar_t* image;
  const wchar_t* colour;
};

// Maps a MessageBoxKind to attribute strings that InitWindow applies. A null entry, as for the
// plain kind's icon or for any unknown kind, leaves the skin's own attribute in place.
KindLook LookOf(int kind) {
  switch (kind) {
    case kMessageBoxError:
      return {L"bkimage=\"file='error.png'\"", L"textcolor=\"0x00F04133\""};
    case kMessageBoxSuccess:
      return {L"bkimage=\"file='correct.png'\"", L"textcolor=\"0x0051A33C\""};
    case kMessageBoxPlain:
      return {nullptr, L"textcolor=\"0x00222222\""};
    case kMessageBoxWarning:
      return {L"bkimage=\"file='warning.png'\"", L"textcolor=\"0x00FF9B19\""};
    default:
      return {nullptr, nullptr};
  }
}

// The box's main line for the log, cut to a readable length.
std::string LoggedText(const std::wstring& text) {
  constexpr std::size_t kLoggedCharacters = 60;
  // Only the part before the first bar is logged; with no bar, find gives npos and substr keeps
  // the whole text. Example: a 70-character line is logged as its first 60 characters plus an
  // ellipsis.
  const std::wstring line = text.substr(0, text.find(L'|'));
  return foundation::WideToUtf8(line.substr(0, kLoggedCharacters)) + (line.size() > kLoggedCharacters ? "…" : "");
}

int Show(int kind, const std::wstring& text, const std::wstring& okText,
         const std::wstring& cancelText, win::HWND owner) {
  // The box is a local, so it is gone when Show returns. OnFinalMessage is empty, so the window's
  // end does not free it.
  CCommonMsgbox box;
  box.ShowMessage(owner, kind, text, okText, cancelText);
  return box.GetResult();
}

}  // namespace

int CCommonMsgbox::ShowMessage(win::HWND owner_window, int box_kind, const std::wstring& message,
                               const std::wstring& ok_caption,
                               const std::wstring& cancel_caption) {
  // Set before Create. InitWindow reads these fields, and it also finds the button pointers that
  // are used right after Create.
  kind = box_kind;
  text = message;
  okText = ok_caption;
  cancelText = cancel_caption;
  owner = owner_window;
  // Made hidden: its modal run shows it, once the run is registered. Shown before, it came up
  // under a dialog whose own run was open (a question from outside over the settings window).
  const ui::DWORD style = ui::WS_POPUP | ui::WS_CLIPSIBLINGS | ui::WS_CLIPCHILDREN | ui::WS_CAPTION | ui::WS_SYSMENU;
  // A box that cannot be made answers "not shown", which no caller takes for OK.
  result = kMessageBoxClosed;
  if (Create(owner, L"", style, 0, 0, 0, 0, 0) == nullptr) {
    result = kMessageBoxNotShown;
    LOG(ERROR) << "message box \"" << LoggedText(text) << "\" not shown, nobody answered it: "
               << (SkinError().empty() ? std::string("its window could not be made")
                                       : "its skin " + foundation::WideToUtf8(GetSkinFile()) +
                                             " could not be built (" + SkinError() + ")");
    return 1;
  }
  // With no cancel caption, the cancel button is hidden and OK moves to a fixed rectangle for a
  // single button.
  if (cancelText.empty()) {
    if (cancleButton != nullptr) cancleButton->SetVisible(false);
    if (okButton != nullptr) okButton->SetPos({258, 160, 328, 190});
  }
  // InitWindow put the whole text, bar included, into the main label; this replaces it with the
  // split lines.
  SetMessageText();
  CenterWindow();
  // Blocks until the run ends. result stays kMessageBoxClosed unless a button's click set it in
  // Notify.
  ShowModal();
  const std::string said = "message box \"" + LoggedText(text) + "\": ";
  if (result == kMessageBoxOk) LOG(INFO) << said << "answered " << foundation::WideToUtf8(okText);
  else if (result == kMessageBoxCancel) LOG(INFO) << said << "answered " << foundation::WideToUtf8(cancelText);
  else LOG(INFO) << said << "closed without a button's answer";
  return 1;
}

void CCommonMsgbox::InitWindow() {
  ui::PaintManager& pm = GetPaintManager();
  const KindLook look = LookOf(kind);
  closeButton = pm.FindControl(L"closeButton");
  imageLabel = pm.FindControl(L"imageLabel");
  if (imageLabel != nullptr && look.image != nullptr) imageLabel->ApplyAttributeList(look.image);
  messageLabel = pm.FindControlAs<ui::Label>(L"messageLabel");
  if (messageLabel != nullptr) {
    messageLabel->SetText(text);
    if (look.colour != nullptr) messageLabel->ApplyAttributeList(look.colour);
  }
  okButton = pm.FindControl(L"okButton");
  if (okButton != nullptr) okButton->SetText(okText);
  cancleButton = pm.FindControl(L"cancleButton");
  if (cancleButton != nullptr) cancleButton->SetText(cancelText);
  // The second line starts as smallText; SetMessageText later fills it from the text after the
  // bar.
  smallmessageLabel = pm.FindControlAs<ui::Label>(L"smallmessageLabel");
  if (smallmessageLabel != nullptr) {
    smallmessageLabel->SetText(smallText);
    smallmessageLabel->ApplyAttributeList(L"textcolor=\"0x009B999E\"");
  }
}

void CCommonMsgbox::SetMessageText() {
  // Example: "Saved|Restart to apply" puts "Saved" in the main label, shows the rest in the small
  // label and moves the main label up. "Saved|" shows only "Saved" and hides the small label. With
  // no bar, the small label is left as the skin made it.
  const size_t bar = text.find(L'|');
  if (bar == std::wstring::npos) {
    if (messageLabel != nullptr) messageLabel->SetText(text);
    return;
  }
  if (messageLabel != nullptr) messageLabel->SetText(text.substr(0, bar));
  const std::wstring small = text.substr(bar + 1);
  if (!small.empty()) {
    if (smallmessageLabel != nullptr) {
      smallmessageLabel->SetText(small);
      smallmessageLabel->SetVisible(true);
    }
    if (messageLabel != nullptr) messageLabel->SetPos({88, 72, 358, 87});
  } else if (smallmessageLabel != nullptr) {
    smallmessageLabel->SetVisible(false);
  }
}

void CCommonMsgbox::Notify(ui::Notification& notification) {
  // Only clicks count, and a click on any control other than the three buttons leaves the box
  // open.
  if (notification.type != ui::notify::kClick) return;
  if (notification.sender == nullptr) return;
  if (notification.sender == closeButton) {
    result = kMessageBoxClosed;
  } else if (notification.sender == okButton) {
    result = kMessageBoxOk;
  } else if (notification.sender == cancleButton) {
    result = kMessageBoxCancel;
  } else {
    return;
  }
  // Ends the modal run that ShowMessage started, so ShowMessage goes on to log the result.
  Close(1);
}

ui::LRESULT CCommonMsgbox::HandleCustomMessage(ui::UINT, ui::WPARAM, ui::LPARAM, bool& handled) {
  // Leaves every message to the base class.
  handled = false;
  return 0;
}

int ShowErrorBox(const std::wstring& text, win::HWND owner) {
  // The error and info boxes pass an empty cancel caption, so each has one button.
  return Show(kMessageBoxError, text, kClose, L"", owner);
}

int ShowInfoBox(const std::wstring& text, win::HWND owner) {
  return Show(kMessageBoxSuccess, text, kOk, L"", owner);
}

int ShowConfirmBox(const std::wstring& text, win::HWND owner) {
  return Show(kMessageBoxWarning, text, kOk, kCancel, owner);
}

int ShowChoiceBox(const std::wstring& text, const std::wstring& okText,
                  const std::wstring& cancelText, win::HWND owner) {
  return Show(kMessageBoxWarning, text, okText, cancelText, owner);
}

int ShowConfirmBoxEx(const std::wstring& text, const std::wstring& okText,
                     const std::wstring& cancelText, win::HWND owner) {
  // Empty captions fall back to the standard OK and cancel captions, so this box always has two
  // buttons. In ShowChoiceBox, an empty cancel caption gives one button instead.
  return Show(kMessageBoxWarning, text, okText.empty() ? kOk : okText,
              cancelText.empty() ? kCancel : cancelText, owner);
}

}  // namespace client_ui
