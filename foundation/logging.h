// The program's log (glog): a folder emptied at every start, every severity written there and
// copied to standard error.
#pragma once

#include <string>

namespace foundation {

// Deletes the folder with everything in it and creates it again; true when it exists, empty,
// afterwards.
bool RecreateLogFolder(const std::wstring& folder);

// Initialises glog with an empty program name, recreates the application-data folder's
// "log\" folder and points the four severities at it with the program's base name + "_" as
// the file name extension; every message is copied to standard error in colour; files grow
// to at most 100 MB; logging stops when the disk is full. Call once per process.
void InitLogging();
void ShutdownLogging();

}  // namespace foundation
