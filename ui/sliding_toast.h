// The game-installed toast: it slides in from the right edge of the screen above the
// bottom, stands while the pointer rests on it (six seconds without), and slides out.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/label.h"
#include "platform/ui/window_impl_base.h"
#include "ui/mouse_hover.h"
#include "ui/slide_manager.h"
#include "ui/sliding_steps.h"

namespace client_ui {

class SlidingBottomShow : public ui::WindowImplBase {
 public:
  explicit SlidingBottomShow(int gameId);
  ~SlidingBottomShow() override;

  const ToastSlide& Slide() const { return slide; }
  const ui::Rect& StartRect() const { return startRect; }
  int ScreenWidth() const { return screenWidth; }

 protected:
  const wchar_t* GetWindowClassName() const override { return L"SlidingBottomWnd"; }
  std::wstring GetSkinFolder() const override { return L""; }
  std::wstring GetSkinFile() const override {
    return L"Authorization\\SlidingBottomWnd\\SlidingBottomWnd.xml";
  }
  void OnFinalMessage(win::HWND) override { delete this; }
  void InitWindow() override;
  void Notify(ui::Notification& notification) override;
  ui::LRESULT HandleCustomMessage(ui::UINT message, ui::WPARAM wparam, ui::LPARAM lparam,
                                  bool& handled) override;

 private:
  void LoadGame();
  void PlaceAtScreenEdge();
  bool IsCursorOver() const;
  void OnStep();

  std::wstring gameName;
  std::wstring picture;
  int gameId;
  int screenWidth = 0;   // the x just off the right edge
  int screenHeight = 0;  // the lowest bottom the toast may have
  std::unique_ptr<Slid_manager::CThreadManager> manager;
  ToastSlide slide;  // state, visible, closeRequested, x, y
  ui::Rect startRect;
  ui::Label* gamename = nullptr;
  ui::Control* gamepicture = nullptr;
  HoverTracker hover{5};
};

// Creates the toast for the game and lets it slide in; it deletes itself. Null (and a log
// line) when it cannot be created.
win::HWND OpenInstalledToast(int gameId);

}  // namespace client_ui
