/*
 * Lists the volumes of a RAR set from the path of its first one by scanning that volume's folder.
 * VolumeNames tells the two naming schemes apart by the stem's ending and asks HighestNumbered for
 * the largest number present. It then names every number from the first up to that one, padded by
 * Padded. Letter case is ignored when names are compared with folder entries.
 */
#include "platform/unrar/volume_names.h"

#include <cctype>
#include <cstdio>
#include <string>

namespace unrar {
namespace fs = std::filesystem;
namespace {

// Volumes past the first that a set may name; a folder naming more is not followed further.
constexpr long kMaxVolumes = 10000;

// Only `text` is lowered; `tail` is compared as given, so it matches only when written in lower
// case.
bool EndsWithNoCase(const std::string& text, const std::string& tail) {
  if (text.size() < tail.size()) return false;
  for (std::size_t i = 0; i < tail.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[text.size() - tail.size() + i])) != tail[i])
      return false;
  return true;
}

bool EqualNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

bool Exists(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

// The highest number of a file in `folder` named `head` + digits + `tail` (letter case aside),
// at most `limit`; -1 when there is none.
long HighestNumbered(const fs::path& folder, const std::string& head, const std::string& tail, long limit) {
  long highest = -1;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    // At least one digit must sit between head and tail.
    if (name.size() <= head.size() + tail.size()) continue;
    if (!EqualNoCase(name.substr(0, head.size()), head) || !EndsWithNoCase(name, tail)) continue;
    const std::string digits = name.substr(head.size(), name.size() - head.size() - tail.size());
    // At most nine digits, so std::stol cannot overflow even a 32-bit long.
    if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) continue;
    const long number = std::stol(digits);
    // Numbers above `limit` and names that are not regular files are passed over.
    if (number <= limit && number > highest && Exists(it->path())) highest = number;
  }
  return highest;
}

std::string Padded(long number, std::size_t width) {
  std::string text = std::to_string(number);
  // Numbers are never cut: 7 at width 4 gives "0007", and 10000 at width 4 stays "10000".
  if (text.size() < width) text.insert(0, width - text.size(), '0');
  return text;
}

}  // namespace

std::vector<fs::path> VolumeNames(const fs::path& first) {
  std::vector<fs::path> volumes{first};
  const std::string name = first.filename().string();
  if (!EndsWithNoCase(name, ".rar")) return volumes;
  const fs::path folder = first.parent_path();
  const std::string stem = name.substr(0, name.size() - 4);
  // "x.partNNN.rar"
  std::size_t digits_end = stem.size();
  std::size_t digits_begin = digits_end;
  // Digits are counted back from the stem's end: "game.part01" gives head "game.part", number 1
  // and width 2.
  while (digits_begin > 0 && std::isdigit(static_cast<unsigned char>(stem[digits_begin - 1])))
    --digits_begin;
  if (digits_begin < digits_end && digits_end - digits_begin <= 9 &&
      EndsWithNoCase(stem.substr(0, digits_begin), ".part")) {
    const std::size_t width = digits_end - digits_begin;
    const std::string head = stem.substr(0, digits_begin);
    const std::string tail = name.substr(name.size() - 4);
    const long number = std::stol(stem.substr(digits_begin));
    // A bare file name has an empty parent, so the current folder is scanned and the names built
    // stay bare.
    const long last = HighestNumbered(folder.empty() ? "." : folder, head, tail, number + kMaxVolumes);
    for (long next = number + 1; next <= last; ++next) {
      volumes.push_back(folder / (head + Padded(next, width) + tail));
    }
    return volumes;
  }
  // "x.rar", "x.r00", "x.r01", ...
  const long last = HighestNumbered(folder.empty() ? "." : folder, stem + ".r", "", 999);
  for (long number = 0; number <= last; ++number) {
    volumes.push_back(folder / (stem + ".r" + Padded(number, 2)));
  }
  return volumes;
}

}  // namespace unrar
