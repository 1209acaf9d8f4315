// The callbacks run when an installer, a game or an uninstaller started for a record has
// ended (on the process's waiting thread), and the game-page request to the main window.
#pragma once

#include <optional>

#include "games/product_info.h"
#include "platform/win/window_types.h"

namespace games {

// product->OnInstallerExited(owner, exit_code).
void InstallerExitCallback(ProductInfo* product, win::HWND owner, std::optional<int> exit_code = std::nullopt);
// Status 1 and WM_GAME_EXITED (id, 0) to owner.
void GameExitCallback(GameInfo* game, win::HWND owner);
// Waits 500 ms, then product->OnUninstallerExited(owner, exit_code).
void UninstallerExitCallback(ProductInfo* product, win::HWND owner, std::optional<int> exit_code = std::nullopt);

// Sends WM_OPEN_GAME_PAGE with a pointer to a std::string copy of a non-empty address.
void SendGamePageRequest(win::HWND window, const char* address);

// Joins arguments into one parameter string that the Windows splitting rules give back
// unchanged, each one an argument of its own whatever it holds.
std::wstring JoinArguments(const std::vector<std::wstring>& arguments,
                           const std::wstring& separator = L" ");

}  // namespace games
