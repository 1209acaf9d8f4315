#include "platform/unrar/volume_names.h"

#include <cctype>
#include <cstdio>
#include <string>

namespace unrar {
namespace fs = std::filesystem;
namespace {

bool EndsWithNoCase(const std::string& text, const std::string& tail) {
  if (text.size() < tail.size()) return false;
  for (std::size_t i = 0; i < tail.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[text.size() - tail.size() + i])) != tail[i])
      return false;
  return true;
}

bool Exists(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

}  // namespace

std::vector<fs::path> VolumeNames(const fs::path& first) {
  std::vector<fs::path> volumes{first};
  const std::string name = first.filename().string();
  if (!EndsWithNoCase(name, ".rar")) return volumes;
  const std::string stem = name.substr(0, name.size() - 4);
  // "x.partNNN.rar"
  std::size_t digits_end = stem.size();
  std::size_t digits_begin = digits_end;
  while (digits_begin > 0 && std::isdigit(static_cast<unsigned char>(stem[digits_begin - 1])))
    --digits_begin;
  if (digits_begin < digits_end && EndsWithNoCase(stem.substr(0, digits_begin), ".part")) {
    const std::size_t width = digits_end - digits_begin;
    unsigned long number = std::stoul(stem.substr(digits_begin));
    for (;;) {
      std::string next = std::to_string(++number);
      if (next.size() < width) next.insert(0, width - next.size(), '0');
      const fs::path path = first.parent_path() /
                            (stem.substr(0, digits_begin) + next + name.substr(name.size() - 4));
      if (!Exists(path)) break;
      volumes.push_back(path);
    }
    return volumes;
  }
  // "x.rar", "x.r00", "x.r01", ...
  for (int number = 0; number < 1000; ++number) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".r%02d", number);
    const fs::path path = first.parent_path() / (stem + suffix);
    if (!Exists(path)) break;
    volumes.push_back(path);
  }
  return volumes;
}

}  // namespace unrar
