/*
 * Reads small text files that hold one value. ReadTrimmed reads the whole file and strips white
 * space at both ends, ReadTrimmedOrEmpty folds failure into "", and ReadNumber parses the trimmed
 * text as one unsigned number.
 */
#include "platform/win/sysfs_text.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace win::sysfs {

std::optional<std::string> ReadTrimmed(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  const char* kSpace = " \t\r\n\f\v";
  const auto first = text.find_first_not_of(kSpace);
  // A file that is empty or holds only white space gives "", not absence.
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

std::string ReadTrimmedOrEmpty(const std::filesystem::path& path) {
  return ReadTrimmed(path).value_or(std::string());
}

std::optional<unsigned long long> ReadNumber(const std::filesystem::path& path) {
  const auto text = ReadTrimmed(path);
  if (!text || text->empty()) return std::nullopt;
  errno = 0;
  char* end = nullptr;
  // Base 0 reads "0x" as hex, a leading 0 as octal and anything else as decimal.
  const unsigned long long value = std::strtoull(text->c_str(), &end, 0);
  // The '-' test is needed because strtoull accepts a sign and wraps a negative value; trailing
  // text such as "12abc" and overflow are also rejected.
  if (errno != 0 || end == text->c_str() || *end != '\0' || (*text)[0] == '-') return std::nullopt;
  return value;
}

}  // namespace win::sysfs
