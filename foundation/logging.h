// The program's log (glog): a folder that keeps the last runs' logs (log_retention.h), every
// severity written there and copied to standard error.
#pragma once

#include <string>

namespace foundation {

// Initialises glog with an empty program name, rotates the application-data folder's "log\"
// folder (the oldest runs' files go, the folder is created when missing) and writes the
// messages of all four severities to one file there per run, with the program's base name +
// "_" as the file name extension; every message is copied to standard error in colour; files
// grow to at most 100 MB; logging stops when the disk is full. Call once per process.
void InitLogging();
void ShutdownLogging();

}  // namespace foundation
