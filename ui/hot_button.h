// A button that opens the user card while the pointer rests on it.
#pragma once

#include "platform/ui/button.h"

namespace client_ui {

class PersonalInfoWnd;

class CHotButton : public ui::Button {
 public:
  ~CHotButton() override;
  std::wstring_view GetClass() const override { return L"HotButton"; }
  void DoEvent(ui::Event& event) override;
  PersonalInfoWnd* Card() const { return card; }
  // The button's rectangle on the screen; empty outside a window.
  ui::Rect ScreenRect() const;

 private:
  PersonalInfoWnd* card = nullptr;
};

}  // namespace client_ui
