/*
 * Fills a game tile's root container and reacts to hover on it. Its children are reached by fixed
 * positions in the tile skin. ShowMask records the mask on show so callers can compare before
 * redrawing.
 */
#include "ui/hot_container.h"

#include <atomic>
#include <string>

namespace client_ui {
namespace {

// Atomic, so tiles built on different threads still get distinct names; the pre-increment makes
// the first name "1".
std::atomic<int> containers_made{0};

// Positions of the tile skin's children; CGameLayout's kOptionChild relies on kOption being 5.
enum TileChild { kBackground = 0, kPicture = 1, kName = 2, kMask = 3, kMaskText = 4, kOption = 5 };

}  // namespace

CHotContainer::CHotContainer() { SetName(std::to_wstring(++containers_made)); }

void CHotContainer::FillTile(int index, const TileInfo& info) {
  const std::wstring n = std::to_wstring(index);
  if (ui::Control* back = GetItemAt(kBackground)) back->SetName(L"GameBackImage" + n);
  if (ui::Control* logo = GetItemAt(kPicture)) {
    logo->SetName(L"GameLogo" + n);
    // An empty picture clears the image instead of setting file=''.
    logo->SetBkImage(info.picture.empty() ? std::wstring() : L"file='" + info.picture + L"'");
  }
  if (ui::Control* name = GetItemAt(kName)) {
    name->SetName(L"GameNameButton" + n);
    name->SetText(info.name);
  }
  if (ui::Control* option = GetItemAt(kOption)) option->SetName(L"listbutton" + n);
}

void CHotContainer::ShowMask(TileMask shown) {
  mask = shown;
  if (ui::Control* picture = GetItemAt(kMask)) {
    picture->SetBkImage(TileMaskImage(shown));
    picture->SetVisible(shown != TileMask::kNone);
  }
  if (ui::Control* text = GetItemAt(kMaskText)) {
    text->SetText(TileMaskText(shown));
    text->SetVisible(shown != TileMask::kNone);
  }
}

void CHotContainer::DoEvent(ui::Event& event) {
  switch (event.type) {
    case ui::EventType::kMouseEnter:
      if (IsEnabled()) {
        SetBkImage(L"file='gamehover.png' source='3,3,103,98'");
        if (hoverListener) hoverListener(this);
      }
      break;
    case ui::EventType::kMouseMove:
    case ui::EventType::kMouseLeave:
      // Any move or leave clears the hover picture set on enter.
      SetBkImage(L"");
      break;
    default:
      break;
  }
  ui::Container::DoEvent(event);
}

}  // namespace client_ui
