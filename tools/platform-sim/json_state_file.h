// The simulator's state files (accounts, messages): one JSON document a file, written whole.
#pragma once

#include <json/value.h>

#include <filesystem>
#include <string>

namespace platform_sim {

// Writes the document to a temporary file beside `file` and renames it over `file`.
bool WriteJsonStateFile(const std::filesystem::path& file, const Json::Value& root);

// Reads the document; an object holding an array named `list` is wanted. A missing file is no
// error (true, `root` null); an unreadable or other one is (false, `error` says why, naming
// `what` the file should hold).
bool ReadJsonStateFile(const std::filesystem::path& file, const char* list, const char* what, Json::Value& root,
                       std::string& error);

}  // namespace platform_sim
