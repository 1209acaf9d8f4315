// What a game's download leaves once an uninstall removed the game.
#pragma once

#include <string>

namespace games {

class GameManagement;

// The status folder of the key goes when no task of the download centre holds it, so it does
// not come back as a task and a later start of the game begins afresh. A task in the centre
// (finished, or still going) keeps its folder and files. Disk work: not on the main thread.
void ForgetDownloadOfUninstalled(GameManagement& management, const std::string& taskKey);

}  // namespace games
