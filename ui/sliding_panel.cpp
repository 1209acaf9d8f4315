/*
 * Runs the game-tools panel that rises from the bottom of the main window's client area.
 * InitWindow records the full size and starts a 10 ms worker. Each step advances the PanelSlide
 * and moves the panel to the part of its rectangle that lies inside the main window. Pointer,
 * hover-timer and close messages go to HandleSlidingPointer, which can reverse or start the slide
 * and stops the worker on WM_CLOSE. The close button latches a close, and the clean-space button
 * asks the main window to show the clean-up view.
 */
#include "ui/sliding_panel.h"

#include <glog/logging.h>

#include <chrono>

#include "foundation/main_window_messages.h"
#include "platform/win/message_queue.h"
#include "platform/win/show_window.h"
#include "platform/win/window_manager.h"
#include "ui/sliding_window.h"

namespace client_ui {

SlidingShow::SlidingShow(win::HWND mainWindow)
    : mainWindow(mainWindow), manager(std::make_unique<Slid_manager::CThreadManager>()) {}

SlidingShow::~SlidingShow() { manager.reset(); }

void SlidingShow::InitWindow() {
  const ui::Size client = GetClientSize();
  startRect = {0, 0, client.cx, client.cy};
  // startRect must be filled before the worker starts, because every step reads it as the full
  // size.
  manager->Start({std::chrono::milliseconds(10), foundation::WM_SLIDING_PANEL_STEP}, GetHWND());
}

void SlidingShow::OnStep() {
  slide.Step();
  const ui::Size p = ParentClientSize(mainWindow);
  // Only the part inside the main window's client area shows: the top of the panel.
  MoveInParent(*this, mainWindow, slide.Shown(startRect.right, startRect.bottom, p.cx, p.cy));
  EndSlideStep(*this, slide.visible);
}

ui::LRESULT SlidingShow::HandleCustomMessage(ui::UINT message, ui::WPARAM wparam, ui::LPARAM,
                                             bool& handled) {
  if (message == foundation::WM_SLIDING_PANEL_STEP) {
    if (slide.visible != 0) OnStep();
    handled = true;
    return 0;
  }
  // Every other message goes to the shared pointer handler, which passes hover and leave to the
  // slide and stops the worker on WM_CLOSE.
  handled = HandleSlidingPointer(GetHWND(), message, wparam, slide, hover, *manager);
  return 0;
}

void SlidingShow::Notify(ui::Notification& notification) {
  if (notification.type != ui::notify::kClick || notification.sender == nullptr) return;
  const std::wstring& name = notification.sender->GetName();
  if (name == L"closebtnslid") {
    // A requested close cannot be undone by hovering, because OnHover checks closeRequested.
    slide.RequestClose();
  } else if (name == L"cleanspace") {
    win::PostMessageW(mainWindow, foundation::WM_SHOW_CLEANUP, 0, 0);
  }
}

win::HWND OpenGameToolsPanel(win::HWND mainWindow) {
  auto* panel = new SlidingShow(mainWindow);
  // Unlike the notice, no visible style is set here; the first step shows the panel with
  // EndSlideStep.
  const win::HWND hwnd = panel->Create(
      mainWindow, L"", WS_CHILD | ui::WS_CLIPSIBLINGS | ui::WS_CLIPCHILDREN, ui::WS_EX_TOOLWINDOW);
  if (hwnd == nullptr) {
    delete panel;
    LOG(ERROR) << "game-tools panel: the window could not be created (skin SlidingWnd.xml)";
    return nullptr;
  }
  // It shows at its first step, in its place.
  return hwnd;
}

}  // namespace client_ui
