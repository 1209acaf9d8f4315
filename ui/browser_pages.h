// The main window's page views on the embedded browser: the main view of tabs 1 to 4 and
// the game-info view of the my-games tab, placed in the window's page area.
#pragma once

#include <memory>

#include "ui/main_window_pages.h"

namespace client_ui {

// The page area inside the main window's client area: below the header, above the bottom bar.
inline constexpr int kPageAreaTop = 100;
inline constexpr int kPageAreaBottomMargin = 44;
// The game-info view lies right of the game list and above the game panel.
inline constexpr int kGameListWidth = 300;
inline constexpr int kGamePanelHeight = 80;

std::unique_ptr<IMainWindowPages> MakeBrowserPages();

}  // namespace client_ui
