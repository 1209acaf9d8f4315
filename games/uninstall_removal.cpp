/*
 * Decides how far a game's uninstall may delete and then deletes it. ReadRecordedInstall takes the
 * install's folder, files and flags from the installer's own record, or else from the game's
 * registry key. OtherGameFolders and GamesFolderOfDownloads supply the context that PlanRemoval
 * needs. PlanRemoval turns every path into a normalized host folder and allows deleting the whole
 * folder only when all its checks pass; otherwise it falls back to the recorded files or to
 * nothing, and keeps the reason. CarryOutRemoval then acts on that plan for the same record.
 */
#include "games/uninstall_removal.h"

#include <glog/logging.h>

#include <cstdlib>
#include <system_error>

#include "foundation/app_folders.h"
#include "foundation/installer_record.h"
#include "foundation/program_paths.h"
#include "foundation/registry_helpers.h"
#include "foundation/relative_path_check.h"
#include "foundation/safe_sprintf.h"
#include "foundation/setting_store.h"
#include "foundation/text_conversions.h"
#include "platform/win/paths.h"
#include "platform/win/registry.h"

namespace games {
namespace {

namespace fs = std::filesystem;

// Each game has a subkey here under HKEY_CURRENT_USER, named by its id in decimal, which is how
// OtherGameFolders compares it.
constexpr char kGamesKey[] = "SOFTWARE\\TesselClient\\Games";

// A value of any length (the file list can be long); "" when it cannot be read.
std::string ReadLongValue(const std::string& key_name, const char* value_name) {
  win::HKEY key = nullptr;
  if (win::RegOpenKeyExA(win::HKEY_CURRENT_USER, key_name.c_str(), 0, win::KEY_READ, &key) != win::ERROR_SUCCESS)
    return {};
  std::string text;
  win::DWORD size = 0;
  // The first query passes no buffer and only learns the value's size in bytes, so the second
  // query can read a value of any length.
  if (win::RegQueryValueExA(key, value_name, nullptr, nullptr, nullptr, &size) == win::ERROR_SUCCESS && size > 0) {
    text.resize(size);
    if (win::RegQueryValueExA(key, value_name, nullptr, nullptr, reinterpret_cast<win::BYTE*>(text.data()), &size) !=
        win::ERROR_SUCCESS)
      text.clear();
    // A stored string ends in a NUL that is counted in size, so the text is cut at the first NUL.
    text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
  }
  win::RegCloseKey(key);
  return text;
}

// The host folder of a Windows path, absolute, with "." and ".." taken out by name (links
// are not followed: a folder that is a link is the link); empty when it has none.
fs::path Normal(const fs::path& path) {
  fs::path normal = fs::absolute(path).lexically_normal();
  // A trailing separator leaves an empty file name, so "/x/Games/X/" and "/x/Games/X" both become
  // the folder X; a root keeps its separator.
  if (!normal.has_filename() && normal != normal.root_path()) normal = normal.parent_path();
  return normal;
}

fs::path HostFolder(const std::wstring& windows_path) {
  const auto host = win::ToHostPath(windows_path);
  if (!host || host->empty()) return {};
  return Normal(*host);
}

// The same folder with its links followed, for comparisons only.
fs::path Resolved(const fs::path& folder) {
  std::error_code ec;
  const fs::path resolved = fs::weakly_canonical(folder, ec);
  // If the path cannot be resolved, the folder as given is used, so the comparisons still run.
  return ec ? folder : Normal(resolved);
}

// `inner` is `outer` or lies inside it.
bool Within(const fs::path& inner, const fs::path& outer) {
  auto o = outer.begin();
  auto i = inner.begin();
  // Whole components are compared, so /g/xy is not within /g/x; an empty outer holds every path.
  for (; o != outer.end(); ++o, ++i) {
    if (i == inner.end() || *i != *o) return false;
  }
  return true;
}

}  // namespace

RecordedInstall ReadRecordedInstall(int id) {
  RecordedInstall recorded;
  // The installer's own record wins whenever it names a folder, and its token stands as proof that
  // the install made the folder.
  if (foundation::InstallerRecord own = foundation::ReadInstallerRecord(id); !own.folder.empty()) {
    recorded.folder = std::move(own.folder);
    recorded.files = std::move(own.files);
    recorded.token = std::move(own.token);
    recorded.created = !recorded.token.empty();
    recorded.own_record = true;
    return recorded;
  }
  const std::string key = foundation::SafeSprintf("%s\\%s", kGamesKey, id);
  recorded.folder = foundation::AnsiToWide(ReadLongValue(key, "Path"));
  recorded.created = ReadLongValue(key, "Created") == "1";
  const std::wstring files = foundation::AnsiToWide(ReadLongValue(key, "Files"));
  std::size_t start = 0;
  // Splits on '|' and skips empty pieces: "a.exe||data\b.pak" gives two files.
  while (start < files.size()) {
    std::size_t end = files.find(L'|', start);
    if (end == std::wstring::npos) end = files.size();
    if (end > start) recorded.files.push_back(files.substr(start, end - start));
    start = end + 1;
  }
  return recorded;
}

std::vector<std::wstring> OtherGameFolders(int id) {
  std::vector<std::wstring> folders;
  win::HKEY games = nullptr;
  if (win::RegOpenKeyExA(win::HKEY_CURRENT_USER, kGamesKey, 0, win::KEY_READ, &games) != win::ERROR_SUCCESS)
    return folders;
  const std::string own = std::to_string(id);
  for (win::DWORD index = 0;; ++index) {
    char name[256];
    // A subkey name longer than the buffer makes the enumeration fail, which ends the loop there,
    // as the end of the list does.
    win::DWORD length = sizeof(name);
    if (win::RegEnumKeyExA(games, index, name, &length, nullptr, nullptr, nullptr, nullptr) != win::ERROR_SUCCESS)
      break;
    if (own == name) continue;
    const std::string path = ReadLongValue(std::string(kGamesKey) + "\\" + name, "Path");
    if (!path.empty()) folders.push_back(foundation::AnsiToWide(path));
  }
  win::RegCloseKey(games);
  return folders;
}

bool IsProtectedFolder(const fs::path& host_folder) {
  if (host_folder.empty() || host_folder == host_folder.root_path()) return true;
  std::vector<fs::path> kept;
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
    kept.push_back(Normal(home));
  for (const std::wstring& folder : {foundation::GetDesktopFolder(), foundation::GetDocumentsFolder(),
                                     foundation::GetProgramFolderW(), foundation::GetAppDataFolder()}) {
    if (const fs::path host = HostFolder(folder); !host.empty()) kept.push_back(host);
  }
  for (wchar_t drive = L'a'; drive <= L'z'; ++drive) {
    if (const auto root = win::DriveFolder(drive)) kept.push_back(Normal(*root));
  }
  const fs::path resolved = Resolved(host_folder);
  for (const fs::path& folder : kept) {
    for (const fs::path& candidate : {host_folder, resolved}) {
      // A folder is protected when deleting it would take a kept folder with it, for example a
      // candidate equal to HOME or one of HOME's parents; both sides are tried as written and with
      // links followed.
      if (Within(folder, candidate) || Within(Resolved(folder), candidate)) return true;
    }
  }
  return false;
}

std::wstring GamesFolderOfDownloads() {
  const std::wstring downloads = foundation::SettingStore::Instance().Download().downloadPath;
  // An unset download path yields "", which makes in_games_folder false in PlanRemoval.
  if (downloads.empty()) return {};
  return foundation::AppendPathSeparator(downloads) + L"Games\\";
}

RemovalPlan PlanRemoval(const std::wstring& installpath, const RecordedInstall& recorded,
                        const std::vector<std::wstring>& other_game_folders, const std::wstring& games_folder) {
  RemovalPlan plan;
  const fs::path folder = HostFolder(recorded.folder);
  if (folder.empty()) {
    plan.reason = "the install recorded no folder";
    return plan;
  }
  const fs::path current = HostFolder(installpath);
  bool holds_other_game = false;
  for (const std::wstring& other : other_game_folders) {
    const fs::path other_folder = HostFolder(other);
    // Equal folders count as well, so a folder shared with another game is never deleted whole.
    if (!other_folder.empty() && Within(other_folder, folder)) holds_other_game = true;
  }
  // Inside the games folder as written, and its parent with links followed too (the folder
  // itself, when a link, loses only the link).
  const fs::path games = HostFolder(games_folder);
  // The folder must lie strictly inside the games folder, and its parent must lie there too once
  // links are followed; a link above the folder that points elsewhere fails the check.
  const bool in_games_folder = !games.empty() && folder != games && Within(folder, games) &&
                               Within(Resolved(folder.parent_path()), Resolved(games));
  // The checks run in this order and the first one that fails gives the reason, so a folder that
  // is both protected and not created reports only "a protected folder".
  if (current != folder) plan.reason = "the game now points at another folder";
  else if (IsProtectedFolder(folder)) plan.reason = "a protected folder";
  else if (holds_other_game) plan.reason = "the folder holds another game";
  else if (!recorded.created) plan.reason = "the install did not make the folder";
  else if (recorded.own_record && !foundation::FolderCarriesMarker(folder, recorded.token))
    plan.reason = "it does not carry the installer's marker: the marker file is missing or not the one the install recorded";
  else if (!recorded.own_record && !in_games_folder) plan.reason = "not inside the games folder of the downloads";
  else {
    plan.kind = RemovalKind::kWholeFolder;
    return plan;
  }
  // When the whole folder may not go, the plan still deletes the recorded files, if there are any,
  // and keeps the reason.
  plan.kind = recorded.files.empty() ? RemovalKind::kNothing : RemovalKind::kRecordedFiles;
  return plan;
}

bool CarryOutRemoval(const RemovalPlan& plan, const RecordedInstall& recorded) {
  const fs::path folder = HostFolder(recorded.folder);
  std::error_code ec;
  switch (plan.kind) {
    case RemovalKind::kNothing: return true;
    case RemovalKind::kWholeFolder:
      // symlink_status does not follow links, so a dangling link still counts as present; a folder
      // that is already gone counts as removed.
      if (!fs::exists(fs::symlink_status(folder, ec))) return true;
      fs::remove_all(folder, ec);
      if (ec) LOG(WARNING) << "uninstall: " << folder.string() << " could not be deleted: " << ec.message();
      return !ec;
    case RemovalKind::kRecordedFiles: {
      bool all = true;
      for (const std::wstring& file : recorded.files) {
        if (!foundation::IsSafeRelativePath(file)) continue;  // never outside the folder
        const auto host = win::ToHostPath(recorded.folder + (recorded.folder.ends_with(L'\\') ? L"" : L"\\") + file);
        if (!host) continue;
        std::error_code file_error;
        const auto status = fs::symlink_status(*host, file_error);
        if (fs::is_directory(status)) continue;  // folders of the install stay unless empty
        // A missing file is not a failure; only a file that exists and cannot be removed makes the
        // result false.
        if (fs::exists(status) && !fs::remove(*host, file_error)) all = false;
        // Folders the file leaves empty go with it, up to the game folder.
        for (fs::path parent = host->parent_path(); parent != folder && Within(parent, folder);
             parent = parent.parent_path()) {
          std::error_code ignored;
          // Climbing stops at the first parent that is not empty or cannot be checked or removed,
          // and it never reaches the game folder itself.
          if (!fs::is_empty(parent, ignored) || ignored || !fs::remove(parent, ignored)) break;
        }
      }
      return all;
    }
  }
  // Reached only for a kind outside the three handled above.
  return false;
}

}  // namespace games
