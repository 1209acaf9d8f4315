// The small thank-you tip after a feedback: two lines and a countdown; it closes itself
// after its time, on Escape or on its close button.
#pragma once

#include <string>

#include "platform/ui/window_impl_base.h"

namespace client_ui {

inline constexpr unsigned TIMER_TIP_CLOSE = 10001;
inline constexpr unsigned TIMER_TIP_COUNTDOWN = 10002;

class CFeedBackTip : public ui::WindowImplBase {
 public:
  // Shows the tip modally; returns when it has closed.
  void ShowTip(const std::wstring& prompt1, const std::wstring& prompt2, bool link,
               unsigned autoCloseMs, int gameId);

  void Notify(ui::Notification& notification) override;

 protected:
  const wchar_t* GetWindowClassName() const override { return L"FeedBackTip"; }
  ui::UINT GetClassStyle() const override { return ui::CS_DBLCLKS; }
  void OnFinalMessage(win::HWND) override {}
  std::wstring GetSkinFolder() const override { return L""; }
  std::wstring GetSkinFile() const override { return L"FeedBackTip\\feedBackTip.xml"; }
  void InitWindow() override;
  ui::LRESULT OnCreate(ui::UINT message, ui::WPARAM wparam, ui::LPARAM lparam,
                       bool& handled) override;
  ui::LRESULT HandleCustomMessage(ui::UINT message, ui::WPARAM wparam, ui::LPARAM lparam,
                                  bool& handled) override;

 private:
  void ShowCounter();

  std::wstring prompt1Text;
  std::wstring prompt2Text;
  bool link_ = false;
  unsigned autoCloseMs_ = 3000;
  ui::Control* closeButton = nullptr;
  ui::Control* tipIcon = nullptr;
  ui::Control* prompt1 = nullptr;
  ui::Control* prompt2 = nullptr;
  ui::Control* downloadMethod = nullptr;
  ui::Control* timeNumber = nullptr;
  int counter_ = 3;
  int gameId_ = -1;
};

}  // namespace client_ui
