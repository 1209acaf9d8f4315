// Download states of the BitTorrent layer, as the program's code numbers them.
#pragma once

namespace bt {

inline constexpr int kStateNone = 0;         // no such download
inline constexpr int kStateChecking = 1;     // checking files or resume data
inline constexpr int kStateMetadata = 2;     // fetching the torrent's metadata
inline constexpr int kStateDownloading = 3;
inline constexpr int kStatePaused = 4;       // paused before finishing
inline constexpr int kStateFinished = 5;     // every wanted piece is present
inline constexpr int kStateSeeding = 6;      // every piece is present
// 7 is not used.
inline constexpr int kStateError = 8;        // stopped by an error (disk full, file error)

// Release flags.
inline constexpr int kReleaseKeepFiles = 0;
inline constexpr int kReleaseDeleteFiles = 2;          // the downloaded files and the resume data
inline constexpr int kReleaseDeleteFilesAndStatus = 4;  // also the status folder when left empty

}  // namespace bt
