#include "ui/hot_button.h"

#include <glog/logging.h>

#include "platform/win/window_manager.h"
#include "ui/account/personal_info_wnd.h"

namespace client_ui {

CHotButton::~CHotButton() {
  // The card outlives the button; it must not clear a pointer into a freed button.
  if (card != nullptr) card->closedCallback = nullptr;
}

void CHotButton::DoEvent(ui::Event& event) {
  if (event.type == ui::EventType::kMouseMove) {
    if (card != nullptr) {
      card->keepOpen = true;
    } else {
      const win::HWND main = win::FindWindowW(L"VantoParvoloUIMainFrame", nullptr);
      auto* opened = new PersonalInfoWnd();
      opened->closedCallback = [this] { card = nullptr; };
      if (opened->Create(main, L"", ui::WS_POPUP | ui::WS_VISIBLE | ui::WS_CLIPSIBLINGS | ui::WS_CLIPCHILDREN,
                         ui::WS_EX_TOOLWINDOW) == nullptr) {
        LOG(WARNING) << "user card: the window could not be made";
        delete opened;
      } else {
        LOG(INFO) << "user card opened";
        card = opened;
        card->PlaceBeside(main);
        card->ShowWindow(true, false);
      }
    }
  } else if (event.type == ui::EventType::kMouseLeave && IsEnabled() && card != nullptr) {
    card->keepOpen = false;
  }
  ui::Button::DoEvent(event);
}

}  // namespace client_ui
