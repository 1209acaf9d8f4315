// What uninstalling a package game may remove from the disk. The installer records, in the
// per-game key, the game folder ("Path"), whether it made that folder ("Created" = "1") and
// the files it unpacked ("Files", relative paths divided by "|"); for a folder it made, it
// also leaves its marker (foundation/install_marker.h), which no package can forge. A folder
// is deleted with its contents only when the game still points at it, it is no protected
// folder and holds no other game, and either its marker agrees with the installer's record or,
// for an install recorded before markers (no token), the install made it and it lies inside
// the download folder's "Games\" folder. Otherwise only the recorded files go.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace games {

struct RecordedInstall {
  std::wstring folder;              // "Path": the game folder, Windows form
  bool created = false;             // "Created": the installer made the folder
  std::vector<std::wstring> files;  // "Files": relative to the folder
  std::wstring marked_folder;       // the installer's own record: the folder it marked
  std::string token;                // and the marker's token; empty before markers
};

enum class RemovalKind { kWholeFolder, kRecordedFiles, kNothing };

struct RemovalPlan {
  RemovalKind kind = RemovalKind::kNothing;
  std::string reason;  // for the log when the folder stays
};

// Reads the record of game `id` from its per-game key and the installer's own record; an
// empty folder when there is none.
RecordedInstall ReadRecordedInstall(int id);
// The folders recorded for every other game in the per-game keys.
std::vector<std::wstring> OtherGameFolders(int id);

// True for a filesystem or drive root, the home folder, the user's folders and the
// program's folder, and every folder above one of them.
bool IsProtectedFolder(const std::filesystem::path& host_folder);

// The "Games\" folder of the download folder setting (Windows form).
std::wstring GamesFolderOfDownloads();

// `games_folder`: the only folder (Windows form) whose subfolders may go whole.
RemovalPlan PlanRemoval(const std::wstring& installpath, const RecordedInstall& recorded,
                        const std::vector<std::wstring>& other_game_folders, const std::wstring& games_folder);

// Carries the plan out; true when what it names is gone. Links are removed, never followed.
bool CarryOutRemoval(const RemovalPlan& plan, const RecordedInstall& recorded);

}  // namespace games
