// Whole-file reads and atomic replacement of small files (settings, keys).
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace win {

enum class FileReadStatus { kOk, kMissing, kUnreadable, kTooLarge };

struct FileReadResult {
  FileReadStatus status = FileReadStatus::kMissing;
  std::string bytes;
};

// Reads a regular file whole. Files larger than `max_size` are not read.
FileReadResult ReadWholeFile(const std::filesystem::path& path, std::size_t max_size);

// Replaces `path` with `bytes`: a temporary file in the same folder, written and flushed to
// disk, then renamed over the target, so a reader sees the old or the new content, never a
// mix. The file keeps the mode of the file it replaces; a new file gets `new_file_mode`.
// False when the folder does not exist or any step fails (the target is then unchanged).
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                         mode_t new_file_mode = 0600);

}  // namespace win
