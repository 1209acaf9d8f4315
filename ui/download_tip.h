// The small tip with a spinner shown while a game is looked up. It closes itself after about
// eight seconds, or when CloseDownloadTips (games/client_core.h) asks every tip to close.
#pragma once

#include "platform/ui/window_impl_base.h"

namespace client_ui {

inline constexpr unsigned TIMER_DOWNLOAD_TIP_CLOSE = 0;
inline constexpr unsigned TIMER_DOWNLOAD_TIP_SPINNER = 1;

// The frame the next spinner advance shows; one for the whole process, shared by every tip.
extern int spinnerFrame;
// The spinner's image description of frame `index` (0 to 9).
const wchar_t* SpinnerFrameImage(int index);

class DownloadTipWnd : public ui::WindowImplBase {
 public:
  DownloadTipWnd() = default;

  int CloseCountdown() const { return closeCountdown; }
  ui::Control* Spinner() const { return loginimage; }

 protected:
  const wchar_t* GetWindowClassName() const override;
  ui::UINT GetClassStyle() const override { return ui::CS_DBLCLKS; }
  std::wstring GetSkinFolder() const override { return L""; }
  std::wstring GetSkinFile() const override { return L"DownloadCenter\\downloadTip.xml"; }
  void OnFinalMessage(win::HWND) override;
  ui::LRESULT OnCreate(ui::UINT message, ui::WPARAM wparam, ui::LPARAM lparam,
                       bool& handled) override;
  ui::LRESULT HandleCustomMessage(ui::UINT message, ui::WPARAM wparam, ui::LPARAM lparam,
                                  bool& handled) override;
  void Notify(ui::Notification& notification) override;

 private:
  void OnTimer(ui::WPARAM id);
  void OnWindowInit();
  void AdvanceSpinner();

  ui::Control* loginimage = nullptr;
  int closeCountdown = 7;
};

// Creates a tip over `owner`'s middle and shows it; it deletes itself. Null when the
// window could not be created.
win::HWND OpenDownloadTip(win::HWND owner);

// Destroys the tips of this thread that are still open (the main window's end, the exit).
void DestroyDownloadTips();

}  // namespace client_ui
