/*
 * Takes the user's feedback text, checks it, mails it as JSON on a detached worker, and then
 * thanks the user. Submit refuses empty, overlong and non-ANSI texts. It then starts the worker
 * with its own copy of the JSON and posts WM_FEEDBACK_SENT before WM_CLOSE, so HandleCustomMessage
 * shows the tip, or the test hook, before the window closes.
 */
#include "ui/tools/feedback_wnd.h"

#include <glog/logging.h>
#include <json/value.h>

#include <thread>

#include "foundation/detached_thread.h"
#include "foundation/json_writer.h"
#include "foundation/text_conversions.h"
#include "foundation/common_msgbox.h"
#include "ui/tools/feedback_tip.h"
#include "ui/tools/modal_popup.h"
#include "webservices/feedback_mailer.h"

namespace client_ui {

std::string FeedbackJson(const std::string& ansiText) {
  Json::Value root(Json::objectValue);
  root["feedback_body"] = ansiText;
  root["name"] = "feedback";
  return foundation::WriteJson(root);
}

// The worker owns its copy of the JSON. A failed send is only logged; the user has already been
// thanked.
void FeedbackMailWorker(std::string json) {
  webservices::FeedbackMailer mailer(webservices::LoadFeedbackMailSettings());
  if (mailer.SendFeedback(json))
    LOG(INFO) << "feedback sent: " << json.size() << " bytes";
  else
    LOG(ERROR) << "feedback not sent: the mail was not accepted";
}

void CFeedBackWnd::InitWindow() {
  ui::PaintManager& pm = GetPaintManager();
  close = pm.FindControl(L"close");
  submitText = pm.FindControl(L"submitText");
  feedEdit = pm.FindControl(L"feedEdit");
  inputPormpt = pm.FindControl(L"inputPormpt");
}

void CFeedBackWnd::Submit() {
  if (feedEdit == nullptr) return;
  const std::wstring& text = feedEdit->GetText();
  // An empty text shows the input prompt and sends nothing.
  if (text.empty()) {
    if (inputPormpt != nullptr) inputPormpt->SetVisible(true);
    return;
  }
  if (inputPormpt != nullptr) inputPormpt->SetVisible(false);
  // The length counts wchar_t units, so a character stored as a surrogate pair counts twice toward
  // the 20000.
  if (text.size() > kMaxFeedbackChars) {
    LOG(WARNING) << "Feedback refused: " << text.size() << " characters";
    ShowErrorBox(kFeedbackTooLongText, hwnd_);
    return;
  }
  const std::string ansi = foundation::WideToAnsi(text);
  // A character the ANSI code page lacks would reach the mail as "?": refused instead.
  if (foundation::AnsiToWide(ansi) != text) {
    LOG(WARNING) << "Feedback refused: it holds characters outside the ANSI code page";
    ShowErrorBox(kFeedbackUnsendableText, hwnd_);
    return;
  }
  // The lambda holds the JSON by value, so the worker never touches the window, which may already
  // be closed.
  foundation::StartDetached("feedback mail", [json = FeedbackJson(ansi)] { FeedbackMailWorker(json); });
  // Both messages are posted to the same window and are handled in order, so the thanks comes
  // before the close.
  PostMessage(WM_FEEDBACK_SENT);
  PostMessage(win::WM_CLOSE);
}

void CFeedBackWnd::ShowThanks() {
  if (thanksHook_) return thanksHook_();
  CFeedBackTip tip;
  // The tip is modal, so this handler returns only after the tip closes, about three seconds
  // later.
  tip.ShowTip(L"非常感谢", L"收到您的反馈", false, 3000, -1);
}

void CFeedBackWnd::Notify(ui::Notification& notification) {
  if (notification.type != ui::notify::kClick || notification.sender == nullptr) return;
  if (notification.sender == close) {
    Close(1);
  } else if (notification.sender == submitText) {
    Submit();
  }
}

ui::LRESULT CFeedBackWnd::HandleCustomMessage(ui::UINT message, ui::WPARAM, ui::LPARAM,
                                              bool& handled) {
  handled = false;
  if (message == WM_FEEDBACK_SENT) {
    handled = true;
    ShowThanks();
  }
  return 0;
}

void ShowFeedback(win::HWND owner) {
  CFeedBackWnd window;
  // The window lives on the stack, and RunModalPopup returns only after the modal run ends;
  // OnFinalMessage deletes nothing.
  RunModalPopup(window, owner);
}

}  // namespace client_ui
