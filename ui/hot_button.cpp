/*
 * Opens the user card on the first pointer move over the button and keeps it open while the
 * pointer stays. The card reports its own close through closedCallback, which clears `card`.
 */
#include "ui/hot_button.h"

#include <glog/logging.h>

#include "platform/ui/paint_manager.h"
#include "platform/ui/window_base.h"
#include "platform/win/window_manager.h"
#include "ui/account/personal_info_wnd.h"

namespace client_ui {

CHotButton::~CHotButton() {
  // The card outlives the button; it must not clear a pointer into a freed button.
  if (card != nullptr) card->closedCallback = nullptr;
}

ui::Rect CHotButton::ScreenRect() const {
  const ui::PaintManager* manager = GetManager();
  const ui::WindowBase* window = manager != nullptr ? ui::WindowBase::FromHandle(manager->GetPaintWindow()) : nullptr;
  if (window == nullptr) return {};
  const ui::Rect frame = window->GetWindowRect();
  // The control's position is relative to its window, so the window's top-left corner is added.
  return GetPos().Offset(frame.left, frame.top);
}

void CHotButton::DoEvent(ui::Event& event) {
  if (event.type == ui::EventType::kMouseMove) {
    if (card != nullptr) {
      // Moves while the card is open only renew keepOpen.
      card->keepOpen = true;
    } else {
      const win::HWND main = win::FindWindowW(L"VantoParvoloUIMainFrame", nullptr);
      auto* opened = new PersonalInfoWnd();
      opened->closedCallback = [this] { card = nullptr; };
      if (opened->Create(main, L"", ui::WS_POPUP | ui::WS_VISIBLE | ui::WS_CLIPSIBLINGS | ui::WS_CLIPCHILDREN,
                         ui::WS_EX_TOOLWINDOW) == nullptr) {
        LOG(WARNING) << "user card: the window could not be made";
        // A card that could not be created is deleted here. An opened one stays in `card` until
        // its callback clears it.
        delete opened;
      } else {
        LOG(INFO) << "user card opened";
        card = opened;
        card->PlaceBeside(main, ScreenRect());
        card->ShowWindow(true, false);
      }
    }
  } else if (event.type == ui::EventType::kMouseLeave && IsEnabled() && card != nullptr) {
    card->keepOpen = false;
  }
  // The base button handles every event after this.
  ui::Button::DoEvent(event);
}

}  // namespace client_ui
