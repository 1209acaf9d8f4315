// After userdata.dat was made again: the downloads whose status folder is still in the cache
// come back as paused tasks, so that a download in progress is not forgotten and nothing is
// downloaded or installed without the person asking.
#pragma once

#include <string>
#include <vector>

namespace games {

class GameManagement;

// For every folder cache\status\<task key>\ whose product the registry knows and has not
// installed, and that is not a task already: a paused task into `downloadFolder` (its torrent
// is fetched again when the person resumes it and the cached one cannot be read). A complete
// download is left out, but for one whose installer never ended: it comes back finished,
// marked as cut short. Returns the keys added.
std::vector<std::string> RecoverTasksFromStatusFolders(GameManagement& management,
                                                       const std::wstring& downloadFolder);

}  // namespace games
