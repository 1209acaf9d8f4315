/*
 * Creates and removes desktop launcher entries for games and fills in missing ones for all
 * installed games. PutGameLaunchers points the launcher at the client program in the program
 * folder. It attaches the icon only when the icon maps to an existing regular file.
 * PutMissingGameLaunchers skips games that already have an entry and writes a marker file only
 * after every attempt succeeded. Failed games are therefore tried again at the next start, while a
 * marked install does nothing.
 */
#include "games/game_launchers.h"

#include <glog/logging.h>

#include <fstream>
#include <system_error>

#include "foundation/file_version.h"
#include "foundation/program_paths.h"
#include "foundation/text_conversions.h"
#include "platform/win/game_desktop_entry.h"
#include "platform/win/paths.h"

namespace games {

bool PutGameLaunchers(int game_id, const std::wstring& game_name, const std::wstring& icon_file) {
  win::GameLauncher launcher;
  launcher.game_id = game_id;
  launcher.name = foundation::WideToUtf8(game_name);
  launcher.client = foundation::ResolveModuleFile(foundation::GetProgramFolderW() + L"Parvolo.exe");
  std::error_code error;
  if (const auto icon = icon_file.empty() ? std::nullopt : win::ToHostPath(icon_file);
      icon && std::filesystem::is_regular_file(*icon, error))
    launcher.icon = *icon;
  std::string failure;
  if (!win::WriteGameDesktopEntries(launcher, &failure)) {
    LOG(WARNING) << "the desktop launcher of game " << game_id << " was not made: " << failure;
    return false;
  }
  // A successful write may still leave a message in failure, which is logged as a warning.
  if (!failure.empty()) LOG(WARNING) << "the desktop launcher of game " << game_id << ": " << failure;
  return true;
}

void RemoveGameLaunchers(int game_id) {
  if (const int removed = win::RemoveGameDesktopEntries(game_id); removed > 0)
    LOG(INFO) << "removed " << removed << " desktop launcher(s) of game " << game_id;
}

int PutMissingGameLaunchers(const std::vector<InstalledGame>& games, const std::filesystem::path& marker_file) {
  std::error_code error;
  // An error while checking the marker counts as absent, so the games are checked again.
  if (std::filesystem::exists(marker_file, error)) return 0;
  int made = 0;
  bool all = true;
  for (const InstalledGame& game : games) {
    if (win::HasGameDesktopEntry(game.id)) continue;
    if (PutGameLaunchers(game.id, game.name, game.icon_file)) ++made;
    else all = false;
  }
  if (made > 0) LOG(INFO) << "desktop launchers made for " << made << " installed game(s) that had none";
  if (!all) return made;  // tried again at the next start
  std::filesystem::create_directories(marker_file.parent_path(), error);
  if (std::ofstream marker(marker_file, std::ios::trunc); !(marker << "1\n"))
    LOG(WARNING) << "the launchers of the installed games are made but could not be marked in " << marker_file;
  return made;
}

}  // namespace games
