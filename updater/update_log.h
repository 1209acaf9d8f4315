// The update program's log: standard error and a file in the application-data folder's
// "updatelog\" (the main program empties its own log folder at every start, which would lose
// why an update was given up).
#pragma once

namespace updater {

void InitUpdateLogging();
void ShutdownUpdateLogging();

}  // namespace updater
