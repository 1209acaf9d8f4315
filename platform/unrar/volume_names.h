// The volumes of a multi-volume RAR set, from the name of its first volume.
#pragma once

#include <filesystem>
#include <vector>

namespace unrar {

// `first` and the volumes after it: "x.part1.rar" -> "x.part2.rar", ... (the number keeps its
// width: "part0001" -> "part0002"), "x.rar" -> "x.r00", "x.r01", ... Every number up to the
// highest one present in the folder is named, missing ones included: a gap is a missing
// volume, and reading fails where the set needs it.
std::vector<std::filesystem::path> VolumeNames(const std::filesystem::path& first);

}  // namespace unrar
