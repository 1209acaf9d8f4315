// The feedback window: the user's text goes out by mail on a worker of its own, then a
// thank-you tip shows for three seconds.
#pragma once

#include <functional>
#include <string>

#include "platform/ui/window_impl_base.h"

namespace client_ui {

inline constexpr ui::UINT WM_FEEDBACK_SENT = 1000;
// Longer texts are refused with a message.
inline constexpr std::size_t kMaxFeedbackChars = 20000;
inline constexpr wchar_t kFeedbackTooLongText[] = L"反馈内容过长|请精简到20000字以内";
inline constexpr wchar_t kFeedbackUnsendableText[] = L"反馈内容含有无法发送的字符|请删除表情等特殊符号后重试";

// The JSON text of a feedback ("name" and "feedback_body", compact, with a final newline).
std::string FeedbackJson(const std::string& ansiText);

// Sends the JSON text by the feedback mailer; runs on the worker's thread.
void FeedbackMailWorker(std::string json);

class CFeedBackWnd : public ui::WindowImplBase {
 public:
  // Replaces the thank-you tip (tests); empty shows the real one.
  using ThanksHook = std::function<void()>;
  void SetThanksHook(ThanksHook hook) { thanksHook_ = std::move(hook); }

  void Notify(ui::Notification& notification) override;

 protected:
  const wchar_t* GetWindowClassName() const override { return L"FeedBackWnd"; }
  ui::UINT GetClassStyle() const override { return ui::CS_DBLCLKS; }
  void OnFinalMessage(win::HWND) override {}
  std::wstring GetSkinFolder() const override { return L""; }
  std::wstring GetSkinFile() const override { return L"FeedBack\\feedBackWnd.xml"; }
  void InitWindow() override;
  ui::LRESULT HandleCustomMessage(ui::UINT message, ui::WPARAM wparam, ui::LPARAM lparam,
                                  bool& handled) override;

 private:
  void Submit();
  void ShowThanks();

  ui::Control* close = nullptr;
  ui::Control* submitText = nullptr;
  ui::Control* feedEdit = nullptr;
  ui::Control* inputPormpt = nullptr;
  ThanksHook thanksHook_;
};

// Opens the feedback window modally over `owner`.
void ShowFeedback(win::HWND owner);

}  // namespace client_ui
