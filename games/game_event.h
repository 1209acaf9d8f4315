// What the game management announces to its observers.
#pragma once

#include <memory>

#include "games/download_task_info.h"

namespace games {

// GameEventKind
inline constexpr int kEventRecentFront = 0;     // a game put at the front of the recent list
inline constexpr int kEventRecentAppended = 1;  // a game appended to the recent list
inline constexpr int kEventRecentRemoved = 2;   // a game removed from the recent list
inline constexpr int kEventTaskAdded = 3;       // a download task added and running
inline constexpr int kEventTaskDeleted = 4;     // a running or queued task deleted
inline constexpr int kEventTaskRemoved = 5;     // a finished task removed
inline constexpr int kEventTaskFinished = 6;    // a download finished
inline constexpr int kEventTaskQueued = 7;      // a download task added as queued
inline constexpr int kEventTaskRestarted = 8;   // a queued task started

struct GameEvent {
  int gameId = 0;
  int kind = 0;
  std::shared_ptr<DownloadTaskInfo> task;
};

}  // namespace games
