/*
 * Checks a typed nickname locally, then sends it to the account service on a worker and handles
 * the reply, while a separate shadow window follows the dialog. SaveNickname validates the text
 * and starts saveRequest, which posts WM_NICKNAME_REPLY back to this window. There OnSaveReply
 * either shows kRefused or stores the nickname, tells onSaved and the main window, and closes. The
 * shadow is looked up again from its handle each time, because it deletes itself when destroyed.
 */
#include "ui/account/nickname_frame.h"

#include <glog/logging.h>

#include "foundation/main_window_messages.h"
#include "foundation/text_conversions.h"
#include "platform/win/message_queue.h"
#include "platform/win/window_manager.h"
#include "ui/account/account_window.h"

namespace client_ui {

namespace {

constexpr wchar_t kHint[] = L"由2-8个中文、数字、字母组成，设置后不能修改";
constexpr wchar_t kEmpty[] = L"昵称不能为空";
constexpr wchar_t kLength[] = L"昵称在2至8个字符之间";
constexpr wchar_t kRefused[] = L"昵称已被占用或含有敏感字符";

// UTF-16 units of a text.
size_t Utf16Length(const std::wstring& text) {
  size_t units = 0;
  for (wchar_t ch : text) units += static_cast<unsigned long>(ch) > 0xFFFF ? 2 : 1;
  return units;
}

}  // namespace

// An empty text passes here; SaveNickname rejects it before calling.
bool IsValidNickname(const std::wstring& text) {
  for (wchar_t ch : text) {
    const bool ok = (ch >= L'0' && ch <= L'9') || (ch >= L'A' && ch <= L'Z') ||
                    (ch >= L'a' && ch <= L'z') || (ch >= 0x4E00 && ch <= 0x9FA5);
    if (!ok) return false;
  }
  return true;
}

CNickNameFrame::~CNickNameFrame() {
  // The shadow goes with the window (it deletes itself when destroyed).
  if (win::IsWindow(shadowWindow)) win::DestroyWindow(shadowWindow);
}

// Gives null when no handle is kept or when the handle does not map to a CShadowWnd.
CShadowWnd* CNickNameFrame::Shadow() const {
  if (shadowWindow == nullptr) return nullptr;
  return dynamic_cast<CShadowWnd*>(ui::WindowBase::FromHandle(shadowWindow));
}

win::HWND CNickNameFrame::Create(win::HWND owner) {
  // A shadow is made only once; a later Create keeps the existing one.
  if (Shadow() == nullptr) {
    auto* shadow = new CShadowWnd;
    shadow->image = L"file='bk_shadow.png' corner='4,4,4,4'";
    shadowWindow = shadow->ui::WindowBase::Create(
        owner, L"", ui::WS_POPUP | ui::WS_VISIBLE | ui::WS_CLIPSIBLINGS,
        WS_EX_LAYERED | ui::WS_EX_TOOLWINDOW);
    // A shadow whose window failed to open cannot delete itself, so it is deleted here;
    // shadowWindow stays null and the dialog runs without a shadow.
    if (shadowWindow == nullptr) delete shadow;
  }
  return ui::WindowBase::Create(owner, L"NickNameFrame", kDialogStyle, kDialogExStyle);
}

void CNickNameFrame::InitWindow() {
  ui::PaintManager& pm = GetPaintManager();
  closeButton = pm.FindControl(L"closeButton");
  okButton = pm.FindControl(L"okButton");
  inputEdit = pm.FindControlAs<ui::Edit>(L"inputEdit");
  tipsLabel = pm.FindControlAs<ui::Label>(L"tipsLabel");
  validationIco = pm.FindControl(L"validationIco");
  if (tipsLabel != nullptr) tipsLabel->SetText(kHint);
}

void CNickNameFrame::ShowError(const std::wstring& text) {
  if (validationIco != nullptr) validationIco->SetVisible(true);
  if (tipsLabel != nullptr) {
    tipsLabel->SetFloatPos({140, 170, 400, 184});
    tipsLabel->SetText(text);
    tipsLabel->SetTextColor(0xFFFF0000);
  }
  if (inputEdit != nullptr) {
    inputEdit->SetNormalImage(
        L"file = 'editinputmid.png' source='0,80,260,120' corner = '4,4,4,4'");
  }
}

bool CNickNameFrame::SaveNickname() {
  // A missing edit counts as an empty text and shows kEmpty.
  typed = inputEdit != nullptr ? inputEdit->GetText() : L"";
  if (typed.empty()) {
    ShowError(kEmpty);
    return false;
  }
  const bool charactersOk = IsValidNickname(typed);
  const size_t length = Utf16Length(typed);
  // For example, a five-letter text gives 5 and passes, while a single character gives 1 and shows
  // kLength.
  const bool lengthOk = length >= 2 && length <= 8;
  if (!lengthOk) ShowError(kLength);
  if (!charactersOk || !lengthOk) return false;
  // A second click while a save runs starts nothing and still reports the text as accepted.
  if (saveRequest.Running()) return true;
  sentNickname = foundation::WideToUtf8(typed);
  // The request runs on a worker; its reply comes back as WM_NICKNAME_REPLY.
  saveRequest.Start(GetHWND(), foundation::WM_NICKNAME_REPLY,
                    [userId = user.userId, digest = user.password, nickname = sentNickname] {
                      webservices::AccountMessageReply answer;
                      webservices::ClientRequest::UpdateNickname(userId, digest, nickname, answer);
                      return answer;
                    });
  return true;
}

void CNickNameFrame::OnSaveReply() {
  // A request that produced no value becomes a default-constructed reply; only code 1 counts as
  // saved.
  reply = saveRequest.Take().value_or(webservices::AccountMessageReply{});
  if (reply.code != 1) {
    LOG(WARNING) << "Nickname not saved, reply code " << reply.code << ": " << reply.message;
    ShowError(kRefused);
    return;
  }
  // Stored before onSaved and the synchronous SendMessageW, so GetNickname already returns the new
  // value when the main window handles WM_NICKNAME_SET.
  user.nickname = sentNickname;
  LOG(INFO) << "nickname saved: user " << user.userId;
  if (onSaved) onSaved(user.nickname);
  const win::HWND main = FindMainWindow();
  if (main != nullptr) win::SendMessageW(main, foundation::WM_NICKNAME_SET, 0, 0);
  Close(1);
}

void CNickNameFrame::OnMove(CShadowWnd* shadow) {
  const ui::Rect r = GetWindowRect();
  const ui::Rect s = shadow->GetWindowRect();
  // The shadow keeps its own size and takes the dialog's top-left corner: a dialog at (200,100)
  // with a 420 by 300 shadow puts the shadow at (200,100)-(620,400).
  shadow->MoveWindow({r.left, r.top, r.left + s.Width(), r.top + s.Height()});
}

void CNickNameFrame::Notify(ui::Notification& notification) {
  ui::Control* sender = notification.sender;
  if (sender == nullptr) return;
  if (notification.type == ui::notify::kClick) {
    if (sender == closeButton) {
      Close(1);
    } else if (sender == okButton) {
      SaveNickname();
    }
  } else if (notification.type == ui::notify::kKillFocus && sender == inputEdit) {
    // Replaces any error image that ShowError set, with one image for an empty field and another
    // for a filled one.
    inputEdit->SetNormalImage(
        inputEdit->GetText().empty()
            ? L"file = 'editinputnick.png' source='0,0,260,40' corner = '4,4,4,4'"
            : L"file = 'editinputmid.png' source='0,0,260,40' corner = '4,4,4,4'");
  }
}

ui::LRESULT CNickNameFrame::HandleCustomMessage(ui::UINT message, ui::WPARAM wparam,
                                                ui::LPARAM lparam, bool& handled) {
  // Unhandled by default, so the base class still processes the messages this switch only
  // observes.
  handled = false;
  CShadowWnd* shadow = Shadow();
  const bool haveShadow = shadow != nullptr;
  switch (message) {
    case ui::WM_MOVE:
      if (haveShadow) OnMove(shadow);
      break;
    case ui::WM_SIZE:
      ShadowedWindow::OnSize(*this, haveShadow ? shadow : nullptr, false, region, handled);
      break;
    case ui::WM_KILLFOCUS:
      return ShadowedWindow::OnKillFocus(*this, haveShadow ? shadow : nullptr,
                                         reinterpret_cast<win::HWND>(wparam), handled);
    case win::WM_CLOSE:
      if (haveShadow) shadow->Close();
      break;
    case ui::WM_DWMCOMPOSITIONCHANGED:
      // The shadow shows only on a compositing screen; off screen it hears nothing itself.
      if (haveShadow) shadow->SendMessage(message, wparam, lparam);
      break;
    case ui::WM_NCHITTEST:
      handled = true;
      return CaptionHitTest(*this, lparam);
    case ui::WM_NCPAINT:
      handled = true;
      return 0;
    case foundation::WM_NICKNAME_REPLY:
      OnSaveReply();
      // OnSaveReply may already have closed the window through Close(1), so the repaint runs only
      // while the handle is valid.
      if (win::IsWindow(GetHWND())) {  // the reply changed the controls after the last paint
        GetPaintManager().NeedUpdate();
        GetPaintManager().Invalidate();
      }
      handled = true;
      return 0;
    default:
      break;
  }
  return 0;
}

}  // namespace client_ui
