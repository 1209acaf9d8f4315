// What a game's download leaves once an uninstall removed the game.
#pragma once

#include <string>

namespace games {

class GameManagement;

// The finished task of the key (when one stays) and the task's status folder go, so the folder
// does not come back as a task and a later start of the game begins afresh. A task still
// downloading, queued or paused is the person's own and keeps its folder. Disk work: not on the
// main thread.
void ForgetDownloadOfUninstalled(GameManagement& management, const std::string& taskKey);

}  // namespace games
