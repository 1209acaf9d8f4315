// The volumes of a multi-volume RAR set, from the name of its first volume.
#pragma once

#include <filesystem>
#include <vector>

namespace unrar {

// `first` and every existing volume after it: "x.part1.rar" -> "x.part2.rar", ... (the
// number keeps its width: "part0001" -> "part0002"), "x.rar" -> "x.r00", "x.r01", ...
// Stops at the first missing name.
std::vector<std::filesystem::path> VolumeNames(const std::filesystem::path& first);

}  // namespace unrar
