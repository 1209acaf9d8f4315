/*
 * Runs a notice that grows out of the bottom-right corner of its parent window. CreateAndShow
 * creates the hidden window and starts a worker that posts a step message every millisecond. Each
 * step advances the NoticeSlide, moves the window inside the parent and shows it, or hides it and
 * posts WM_CLOSE once the slide is no longer visible. WM_CLOSE stops the worker, and
 * OnFinalMessage deletes the object. RichTextWnd adds a close button on top of this base.
 */
#include "ui/sliding_notice.h"

#include <chrono>

#include "foundation/main_window_messages.h"
#include "platform/win/window_manager.h"
#include "ui/sliding_window.h"

namespace client_ui {

Slidingwndbase::Slidingwndbase() : manager(std::make_unique<Slid_manager::CThreadManager>()) {}

// A window destroyed with its parent stops its worker here, before the object goes.
Slidingwndbase::~Slidingwndbase() { manager.reset(); }

bool Slidingwndbase::CreateAndShow(win::HWND parent, Slidingwndbase* window) {
  // OnStep reads `parent` to size and place the window, so it must be set before any step message
  // can arrive.
  window->parent = parent;
  const win::HWND hwnd = window->Create(
      parent, L"", WS_CHILD | ui::WS_VISIBLE | ui::WS_CLIPSIBLINGS | ui::WS_CLIPCHILDREN,
      ui::WS_EX_TOOLWINDOW);
  if (hwnd == nullptr) {
    // On failure the object is freed here, so the caller must not use `window` after a false
    // return.
    delete window;
    return false;
  }
  // The window stays hidden until the first step calls EndSlideStep, which shows it already in
  // place.
  window->ShowWindow(false, false);
  const ui::Size client = window->GetClientSize();
  // right and bottom hold the full width and height, and OnStep passes them to Placement as W0 and
  // H0.
  window->startRect = {0, 0, client.cx, client.cy};
  if (window->manager) {
    window->manager->Start({std::chrono::milliseconds(1), foundation::WM_SLIDING_NOTICE_STEP}, hwnd);
  }
  return true;
}

ui::LRESULT Slidingwndbase::HandleCustomMessage(ui::UINT message, ui::WPARAM, ui::LPARAM,
                                                bool& handled) {
  handled = false;
  if (message == foundation::WM_SLIDING_NOTICE_STEP) {
    // Once a step has set visible to 0, any step messages still queued are swallowed without
    // moving the window.
    if (slide.visible != 0) OnStep();
    handled = true;
  } else if (message == win::WM_CLOSE) {
    // The worker stops before the window goes, so no more step messages are posted to it; handled
    // stays false and the default close still runs.
    if (manager) manager->Stop();
  }
  return 0;
}

void Slidingwndbase::OnStep() {
  slide.Step();
  const ui::Size p = ParentClientSize(parent);
  MoveInParent(*this, parent, slide.Placement(startRect.right, startRect.bottom, p.cx, p.cy));
  EndSlideStep(*this, slide.visible);
}

void RichTextWnd::InitWindow() { closeButton = GetPaintManager().FindControl(L"closeButton"); }

void RichTextWnd::Notify(ui::Notification& notification) {
  if (notification.type == ui::notify::kClick && notification.sender != nullptr &&
      notification.sender == closeButton) {
    Close(1);
  }
}

}  // namespace client_ui
