// The notice that widens out of the bottom-right corner of its parent, and its base.
#pragma once

#include <memory>

#include "platform/ui/window_impl_base.h"
#include "ui/slide_manager.h"
#include "ui/sliding_steps.h"

namespace client_ui {

class Slidingwndbase : public ui::WindowImplBase {
 public:
  Slidingwndbase();
  ~Slidingwndbase() override;

  // Creates the window in the parent's bottom-right corner, hidden, and starts its worker.
  // From then on the window owns the object.
  static bool CreateAndShow(win::HWND parent, Slidingwndbase* window);

  const NoticeSlide& Slide() const { return slide; }
  const ui::Rect& StartRect() const { return startRect; }

 protected:
  const wchar_t* GetWindowClassName() const override { return L""; }
  std::wstring GetSkinFolder() const override { return L""; }
  void OnFinalMessage(win::HWND) override { delete this; }
  ui::LRESULT HandleCustomMessage(ui::UINT message, ui::WPARAM wparam, ui::LPARAM lparam,
                                  bool& handled) override;
  void OnStep();

  std::unique_ptr<Slid_manager::CThreadManager> manager;
  NoticeSlide slide;  // state, visible, progress
  ui::Rect startRect;
  win::HWND parent = nullptr;
};

class RichTextWnd : public Slidingwndbase {
 protected:
  const wchar_t* GetWindowClassName() const override { return L"RichTextWnd"; }
  std::wstring GetSkinFile() const override { return L"Authorization\\RichTextWnd\\RichTextWnd.xml"; }
  void InitWindow() override;
  void Notify(ui::Notification& notification) override;

 private:
  ui::Control* closeButton = nullptr;
};

}  // namespace client_ui
