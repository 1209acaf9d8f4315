/*
 * Builds a win::GameLauncher for an installed game and hands it to win::WriteGameDesktopEntries,
 * or asks win::RemoveGameDesktopEntries to remove the entries. The outcome is logged through glog.
 * The client program is looked for in this program's folder through ResolveModuleFile. The icon is
 * included only when it maps to an existing regular file.
 */
#include "foundation/game_launchers.h"

#include <glog/logging.h>

#include <system_error>

#include "foundation/file_version.h"
#include "foundation/program_paths.h"
#include "foundation/text_conversions.h"
#include "platform/win/game_desktop_entry.h"
#include "platform/win/paths.h"

namespace foundation {

bool PutGameLaunchers(int game_id, const std::wstring& game_name, const std::wstring& icon_file) {
  win::GameLauncher launcher;
  launcher.game_id = game_id;
  launcher.name = WideToUtf8(game_name);
  // ResolveModuleFile also finds the client when it was built without the ".exe" ending.
  launcher.client = ResolveModuleFile(GetProgramFolderW() + L"Parvolo.exe");
  std::error_code error;
  // An empty icon path is skipped before conversion. A path that is missing or not a regular file
  // leaves the launcher without an icon.
  if (const auto icon = icon_file.empty() ? std::nullopt : win::ToHostPath(icon_file);
      icon && std::filesystem::is_regular_file(*icon, error))
    launcher.icon = *icon;
  std::string failure;
  if (!win::WriteGameDesktopEntries(launcher, &failure)) {
    LOG(WARNING) << "the desktop launcher of game " << game_id << " was not made: " << failure;
    return false;
  }
  // Success can still come with a failure text, which is logged as a warning.
  if (!failure.empty()) LOG(WARNING) << "the desktop launcher of game " << game_id << ": " << failure;
  return true;
}

void RemoveGameLaunchers(int game_id) {
  if (const int removed = win::RemoveGameDesktopEntries(game_id); removed > 0)
    LOG(INFO) << "removed " << removed << " desktop launcher(s) of game " << game_id;
}

}  // namespace foundation
