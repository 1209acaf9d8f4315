// What a game tile shows: its name and picture, and the mask over it for the game's state.
#pragma once

#include <cstdint>
#include <string>

#include "games/product_info.h"

namespace client_ui {

struct TileInfo {
  std::wstring name;     // the game's gameName
  std::wstring picture;  // the local file of the game's icon
};

// The state a tile's mask shows.
enum class TileMask { kNone, kDownloading, kInstalling, kRunning, kDamaged };

inline constexpr wchar_t kDefaultTilePicture[] = L"game_default.png";
// A picture file larger than this is not drawn on a tile.
inline constexpr std::uintmax_t kMaxTilePictureBytes = 2 * 1024 * 1024;
// Nor a picture wider or higher than this.
inline constexpr int kMaxTilePictureSide = 2048;

// The picture a tile draws for the file: the file itself when it is a readable PNG of
// reasonable size (the window library draws PNG only), else the default picture.
std::wstring TilePicture(const std::wstring& file);

// The mask of a game in its state; `launcherPresent` tells whether the installed game's
// launcher file is there (an installed game without it is damaged).
TileMask TileMaskOf(int status, bool launcherPresent);
// Reads the record (the caller holds the registry lock) and looks for its launcher file.
TileMask TileMaskOf(games::GameInfo& game);
// The mask's picture ("" for none) and text.
const wchar_t* TileMaskImage(TileMask mask);
const wchar_t* TileMaskText(TileMask mask);

}  // namespace client_ui
