/*
 * Decides what a game tile draws. TilePicture admits a picture file only after checking its path,
 * size and PNG header. TileMaskOf turns a game's status, plus the presence of its launcher file
 * for installed games, into a mask whose picture and text the two lookups give. The picture and
 * mask strings are image attributes for the window library.
 */
#include "ui/game_tile.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>

#include "platform/win/file_system.h"
#include "platform/win/paths.h"

namespace client_ui {
namespace {

constexpr std::array<unsigned char, 8> kPngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Reads four bytes, most significant first; 00 00 01 00 gives 256.
int BigEndian32(const unsigned char* bytes) {
  return static_cast<int>((static_cast<unsigned>(bytes[0]) << 24) | (static_cast<unsigned>(bytes[1]) << 16) |
                          (static_cast<unsigned>(bytes[2]) << 8) | static_cast<unsigned>(bytes[3]));
}

// A PNG file of a size the tile can hold: signature, IHDR and its width and height.
bool IsDrawablePng(const std::filesystem::path& path) {
  std::error_code error;
  const std::uintmax_t bytes = std::filesystem::file_size(path, error);
  // A missing file fails file_size, and anything but a regular file is refused before it is
  // opened.
  if (error || bytes > kMaxTilePictureBytes || !std::filesystem::is_regular_file(path, error)) return false;
  std::ifstream in(path, std::ios::binary);
  std::array<unsigned char, 24> head{};
  // Bytes 0 to 7 hold the signature, 12 to 15 the first chunk's type, and 16 to 23 the width and
  // height; a shorter file fails the read.
  if (!in.read(reinterpret_cast<char*>(head.data()), head.size())) return false;
  if (!std::equal(kPngSignature.begin(), kPngSignature.end(), head.begin())) return false;
  if (head[12] != 'I' || head[13] != 'H' || head[14] != 'D' || head[15] != 'R') return false;
  const int width = BigEndian32(&head[16]);
  const int height = BigEndian32(&head[20]);
  return width > 0 && height > 0 && width <= kMaxTilePictureSide && height <= kMaxTilePictureSide;
}

}  // namespace

std::wstring TilePicture(const std::wstring& file) {
  // A quote would end the image attribute early.
  if (file.empty() || file.find_first_of(L"'\"") != std::wstring::npos) return kDefaultTilePicture;
  const std::optional<std::filesystem::path> host = win::ToHostPath(file);
  if (!host || !IsDrawablePng(*host)) return kDefaultTilePicture;
  // Returns the name it was given, not the host path it was checked under.
  return file;
}

TileMask TileMaskOf(int status, bool launcherPresent) {
  switch (status) {
    case games::kStatusDownloading:
      return TileMask::kDownloading;
    case games::kStatusInstalling:
      return TileMask::kInstalling;
    case games::kStatusRunning:
      return TileMask::kRunning;
    case games::kStatusInstalled:
    case games::kStatusInstalledOther:
      return launcherPresent ? TileMask::kNone : TileMask::kDamaged;
    default:
      return TileMask::kNone;
  }
}

TileMask TileMaskOf(games::GameInfo& game) {
  bool launcherPresent = true;
  // The launcher is looked for only for launch types 1 and 2 that have a launcher name; any other
  // game counts as having it.
  if ((game.status == games::kStatusInstalled || game.status == games::kStatusInstalledOther) &&
      (game.launchType == 1 || game.launchType == 2) && !game.gameLauncherEXE.empty()) {
    const std::wstring launcher = game.InstalledFile(game.gameLauncherEXE);
    // A folder at the launcher path counts as missing. An installed type-1 game whose launcher
    // file is gone shows kDamaged.
    launcherPresent = !launcher.empty() && win::PathExists(launcher) && !win::IsExistingFolder(launcher);
  }
  return TileMaskOf(game.status, launcherPresent);
}

const wchar_t* TileMaskImage(TileMask mask) {
  switch (mask) {
    case TileMask::kDownloading:
      return L"file='tile_mask_download.png'";
    case TileMask::kInstalling:
      return L"file='tile_mask_install.png'";
    case TileMask::kRunning:
      return L"file='tile_mask_running.png'";
    case TileMask::kDamaged:
      return L"file='tile_mask_damaged.png'";
    case TileMask::kNone:
      break;
  }
  // kNone gives an empty image, and ShowMask also hides the mask for it.
  return L"";
}

const wchar_t* TileMaskText(TileMask mask) {
  switch (mask) {
    case TileMask::kDownloading:
      return L"下载中";
    case TileMask::kInstalling:
      return L"安装中";
    case TileMask::kRunning:
      return L"运行中";
    case TileMask::kDamaged:
      return L"文件损坏";
    case TileMask::kNone:
      break;
  }
  return L"";
}

}  // namespace client_ui
