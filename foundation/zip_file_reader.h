// Reading a zip file for minizip through a cache of our own: its reader seeks before nearly
// every read, which through stdio costs a system call each time.
#pragma once

#include <minizip/unzip.h>

namespace foundation {

// Opens the archive (a host path) for reading with the cached file functions; nullptr when
// it cannot be opened or is not a zip file.
unzFile OpenZipForReading(const char* host_path);

}  // namespace foundation
