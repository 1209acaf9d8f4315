/*
 * Hashes the URL's bytes into a decimal file name; "ab" gives 97 × 33 + 98 = 3299, so the file is
 * "3299.resume".
 */
#include "games/resume_file_name.h"

namespace games {

std::uint32_t UrlHash(std::string_view url) {
  std::uint32_t hash = 0;
  for (unsigned char byte : url) hash = hash * 33u + byte;
  return hash;
}

std::string ResumeFileName(std::string_view url) { return std::to_string(UrlHash(url)) + ".resume"; }

}  // namespace games
