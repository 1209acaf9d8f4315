// The game-tools panel that rises out of the bottom-right corner of the main window's
// client area and sinks away when the pointer leaves it.
#pragma once

#include <memory>

#include "platform/ui/window_impl_base.h"
#include "ui/mouse_hover.h"
#include "ui/slide_manager.h"
#include "ui/sliding_steps.h"

namespace client_ui {

class SlidingShow : public ui::WindowImplBase {
 public:
  // `mainWindow` is the window it stands in and posts to.
  explicit SlidingShow(win::HWND mainWindow);
  ~SlidingShow() override;

  const PanelSlide& Slide() const { return slide; }
  const ui::Rect& StartRect() const { return startRect; }

 protected:
  const wchar_t* GetWindowClassName() const override { return L"SlidingWnd"; }
  std::wstring GetSkinFolder() const override { return L""; }
  std::wstring GetSkinFile() const override { return L"Authorization\\SlidingWnd\\SlidingWnd.xml"; }
  void OnFinalMessage(win::HWND) override { delete this; }
  void InitWindow() override;
  void Notify(ui::Notification& notification) override;
  ui::LRESULT HandleCustomMessage(ui::UINT message, ui::WPARAM wparam, ui::LPARAM lparam,
                                  bool& handled) override;

 private:
  void OnStep();

  win::HWND mainWindow;
  std::unique_ptr<Slid_manager::CThreadManager> manager;
  PanelSlide slide;  // state, visible, progress, closeRequested
  ui::Rect startRect;
  HoverTracker hover{10};
};

// Creates the panel in the main window and shows it without activation; it deletes itself.
// Null (and a log line) when it cannot be created.
win::HWND OpenGameToolsPanel(win::HWND mainWindow);

}  // namespace client_ui
