// The base of skinned windows: builds the window's control tree from its skin file on
// WM_CREATE, sizes the window from the skin, runs InitWindow, focuses the first edit, feeds
// input messages to the paint manager (Tab moves the focus, Enter presses the default
// button), closes on Escape and on a click of "closebtn".
#pragma once

#include <string>

#include "platform/ui/dialog_builder.h"
#include "platform/ui/paint_manager.h"
#include "platform/ui/window_base.h"

namespace ui {

class WindowImplBase : public WindowBase,
                       public INotify,
                       public IDialogBuilderCallback,
                       protected PaintHost {
 public:
  WindowImplBase();
  ~WindowImplBase() override;

  PaintManager& GetPaintManager() { return paint_manager_; }
  const PaintManager& GetPaintManager() const { return paint_manager_; }

  void Notify(Notification& notification) override;
  std::unique_ptr<Control> CreateControl(std::wstring_view class_name) override;

  // Writes the window's current look to a PNG file.
  bool RenderToPng(const std::filesystem::path& path);
  // Why the last creation could not build the skin; empty when it could.
  const std::string& SkinError() const { return skin_error_; }

 protected:
  virtual std::wstring GetSkinFolder() const = 0;
  virtual std::wstring GetSkinFile() const = 0;
  // After the tree is built and attached, during WM_CREATE.
  virtual void InitWindow() {}
  // First look at every message; set `handled` to stop the library's own handling.
  virtual LRESULT HandleCustomMessage(UINT message, WPARAM wparam, LPARAM lparam,
                                      bool& handled);
  // Escape closes the window; Return is left to the paint manager (the focused control or
  // the default button). True when the key is taken.
  virtual bool ResponseDefaultKeyEvent(WPARAM key);
  // Whether the first edit takes the focus when the window opens (unless InitWindow focused
  // a control).
  virtual bool FocusFirstEditOnOpen() const { return true; }

  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override;
  virtual LRESULT OnCreate(UINT message, WPARAM wparam, LPARAM lparam, bool& handled);

  // PaintHost.
  void InvalidateWindow() override;
  bool SetWindowTimer(unsigned id, unsigned elapse_ms) override;
  void KillWindowTimer(unsigned id) override;
  void ScheduleAsyncNotifications() override;
  win::HWND HostWindow() const override { return hwnd_; }

  PaintManager paint_manager_;

 private:
  std::string skin_error_;
};

}  // namespace ui
