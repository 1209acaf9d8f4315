// The root of a game tile: hover picture on mouse enter, and the fill of its children.
#pragma once

#include <functional>

#include "platform/ui/container.h"
#include "ui/game_tile.h"

namespace client_ui {

class CHotContainer : public ui::Container {
 public:
  // Names itself with the next value of a process-wide counter ("1", "2", ...).
  CHotContainer();
  std::wstring_view GetClass() const override { return L"HotContainer"; }

  void SetHoverListener(std::function<void(CHotContainer*)> listener) { hoverListener = std::move(listener); }
  // Names children 0, 1, 2 and 5 after the index; child 1 shows the picture, child 2 the name.
  void FillTile(int index, const TileInfo& info);
  // Child 3 shows the mask's picture, child 4 its text; nothing when the skin lacks them.
  void ShowMask(TileMask mask);
  TileMask Mask() const { return mask; }

  void DoEvent(ui::Event& event) override;

 private:
  std::function<void(CHotContainer*)> hoverListener;
  TileMask mask = TileMask::kNone;
};

}  // namespace client_ui
