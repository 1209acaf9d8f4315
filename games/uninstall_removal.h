// What uninstalling a package game may remove from the disk. The installer keeps its own
// record of the install (foundation/installer_record.h: the folder, the files it unpacked and,
// for a folder it made, the token of the marker it left there), where no package can write.
// A folder is deleted with its contents only when the game still points at it, it is no
// protected folder and holds no other game, and its marker file agrees with that record.
// Installs recorded before that record have only the per-game key ("Path", "Created" = "1"
// when the installer made the folder, "Files" divided by "|"): their folder goes whole only
// when the install made it and it lies inside the download folder's "Games\" folder.
// Otherwise only the recorded files go.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace games {

struct RecordedInstall {
  std::wstring folder;              // the game folder, Windows form
  bool created = false;             // the installer made the folder
  std::vector<std::wstring> files;  // relative to the folder
  bool own_record = false;          // read from the installer's own record, not the game's key
  std::string token;                // the marker's token (own record only)
};

enum class RemovalKind { kWholeFolder, kRecordedFiles, kNothing };

struct RemovalPlan {
  RemovalKind kind = RemovalKind::kNothing;
  std::string reason;  // for the log when the folder stays
};

// The installer's own record of game `id`, or else what its per-game key recorded; an empty
// folder when there is neither.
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
