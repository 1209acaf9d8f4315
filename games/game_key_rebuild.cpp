/*
 * Restores the per-user "Path" value of installed games whose key lost it. Candidates (id, product
 * folder, program) come from games of install type kInstallRar or kInstallMsi while the game
 * registry lock is held. The lock is released before the file and registry checks. A key is
 * written only when the folder exists, the program file is in it and the key has no Path yet; each
 * success is logged and its id returned.
 */
#include "games/game_key_rebuild.h"

#include <glog/logging.h>

#include "foundation/file_helpers.h"
#include "foundation/registry_helpers.h"
#include "foundation/relative_path_check.h"
#include "foundation/text_conversions.h"
#include "games/game_registry.h"
#include "games/product_info.h"
#include "games/product_types.h"
#include "platform/win/file_system.h"
#include "platform/win/registry.h"

namespace games {
namespace {

struct Candidate {
  int id = 0;
  std::wstring folder;   // no "\" at the end
  std::wstring program;  // relative to the folder
};

bool WritePath(const std::wstring& key_name, const std::wstring& folder) {
  win::UniqueHKey key;
  if (win::RegCreateKeyW(win::HKEY_CURRENT_USER, key_name.c_str(), key.put()) != win::ERROR_SUCCESS) return false;
  // The byte count includes the terminating null, so a 5-character folder takes 12 bytes.
  const auto size = static_cast<win::DWORD>((folder.size() + 1) * sizeof(wchar_t));
  return win::RegSetValueExW(key.get(), L"Path", 0, win::REG_SZ, reinterpret_cast<const win::BYTE*>(folder.c_str()),
                             size) == win::ERROR_SUCCESS;
}

}  // namespace

std::vector<int> RebuildInstalledGameKeys(GameRegistry& registry, const std::wstring& games_folder) {
  std::vector<int> rebuilt;
  if (games_folder.empty()) return rebuilt;
  std::vector<Candidate> candidates;
  {
    auto lock = registry.Lock();
    for (const auto& [id, game] : registry.games()) {
      if (game.installType != kInstallRar && game.installType != kInstallMsi) continue;
      const std::wstring folder = game.ProductFolderIn(games_folder);
      // The launcher is preferred; the run program is used only when no launcher is set.
      const std::wstring& program = game.gameLauncherEXE.empty() ? game.gameRealRunExe : game.gameLauncherEXE;
      if (folder.empty() || program.empty()) continue;
      candidates.push_back({id, folder, program});
    }
  }
  for (const Candidate& candidate : candidates) {
    const std::wstring program = foundation::JoinUnderFolder(candidate.folder, candidate.program);
    if (program.empty() || !win::IsExistingFolder(candidate.folder) || !foundation::FileExists(program)) continue;
    const std::wstring key = L"SOFTWARE\\TesselClient\\Games\\" + std::to_wstring(candidate.id);
    if (!foundation::ReadRegStringW(win::HKEY_CURRENT_USER, key, L"Path").empty()) continue;
    // The stored folder ends in "\", which the candidate's folder lacks.
    const std::wstring path = candidate.folder + L"\\";
    if (!WritePath(key, path)) {
      LOG(ERROR) << "registry rebuild: cannot write the folder of game " << candidate.id << " under " << foundation::WideToUtf8(key);
      continue;
    }
    LOG(INFO) << "registry rebuild: game " << candidate.id << " found installed in " << foundation::WideToUtf8(path);
    rebuilt.push_back(candidate.id);
  }
  return rebuilt;
}

}  // namespace games
