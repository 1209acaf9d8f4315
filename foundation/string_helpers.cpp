/*
 * Implements the shared string helpers with the standard library. One template serves both
 * ReplaceAll overloads, and SplitByRegex walks a token iterator over the text between matches.
 * FormatTime goes through localtime_r and put_time in the classic locale, so its output does not
 * follow the user's locale. Each helper checks or catches its failure cases and returns an empty
 * result instead.
 */
#include "foundation/string_helpers.h"

#include <json/value.h>

#include <chrono>
#include <ctime>
#include <iomanip>
#include <locale>
#include <sstream>

// libstdc++'s <regex> trips a false -Wmaybe-uninitialized in std::function when optimised.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <regex>
#pragma GCC diagnostic pop
#else
#include <regex>
#endif

#include "foundation/text_conversions.h"

namespace foundation {
namespace {

template <class String>
String ReplaceAllImpl(const String& source, const String& search, const String& replacement) {
  String result = source;
  if (search.empty()) return result;
  // Each search resumes just past the inserted text, so a replacement that contains `search` is
  // not replaced again: replacing "a" with "aa" in "aa" gives "aaaa" and ends.
  for (auto at = result.find(search); at != String::npos;
       at = result.find(search, at + replacement.size())) {
    result.replace(at, search.size(), replacement);
  }
  return result;
}

// The latest time the run time's local-time conversion accepts: 3000-12-31 23:59:59 UTC.
constexpr std::int64_t kLatestConvertibleTime = 32535215999;

}  // namespace

std::wstring JsonValueToWString(const Json::Value& value) {
  // Checked first because jsoncpp's asString throws on arrays and objects.
  if (value.isArray() || value.isObject()) return std::wstring();
  return Utf8ToWide(value.asString());
}

std::string ReplaceAll(const std::string& source, const std::string& search,
                       const std::string& replacement) {
  return ReplaceAllImpl(source, search, replacement);
}
std::wstring ReplaceAll(const std::wstring& source, const std::wstring& search,
                        const std::wstring& replacement) {
  return ReplaceAllImpl(source, search, replacement);
}

std::vector<std::string> SplitByRegex(const std::string& pattern, const std::string& text) {
  std::vector<std::string> pieces;
  if (text.empty()) return pieces;
  try {
    const std::regex expression(pattern, std::regex::ECMAScript);
    // Submatch index -1 yields the text between matches rather than the matches: pattern "," on
    // "a,b," gives "a" and "b", and on ",a" gives "" and "a".
    std::sregex_token_iterator it(text.begin(), text.end(), expression, -1);
    for (const std::sregex_token_iterator end; it != end; ++it) pieces.push_back(it->str());
  } catch (const std::regex_error&) {
    // A bad pattern, or a scan that throws partway, discards any pieces already collected.
    pieces.clear();
  }
  return pieces;
}

std::string FileNameFromPath(const std::string& path) {
  const auto last = path.find_last_of("\\/");
  return last == std::string::npos ? std::string() : path.substr(last + 1);
}
std::wstring FileNameFromPath(const std::wstring& path) {
  const auto last = path.find_last_of(L"\\/");
  return last == std::wstring::npos ? std::wstring() : path.substr(last + 1);
}

bool StartsWith(const std::wstring& text, const std::wstring& prefix) {
  if (text.empty() || prefix.empty() || text.size() < prefix.size()) return false;
  return text.compare(0, prefix.size(), prefix) == 0;
}

std::wstring IntToWString(std::int32_t value) { return std::to_wstring(value); }
std::string UInt64ToString(std::uint64_t value) { return std::to_string(value); }
// Shifting right by 10 divides by 1024 and rounds down: 2047 bytes gives "1".
std::string BytesToKiBText(std::uint64_t bytes) { return UInt64ToString(bytes >> 10); }

std::string FormatTime(const std::string& format, const std::int64_t* time) {
  if (time == nullptr || *time < 0 || *time > kLatestConvertibleTime) return std::string();
  const std::time_t seconds = static_cast<std::time_t>(*time);
  std::tm local{};
  // localtime_r fills the caller's tm, so concurrent calls do not share one static result.
  if (localtime_r(&seconds, &local) == nullptr) return std::string();
  std::ostringstream out;
  out.imbue(std::locale::classic());
  out << std::put_time(&local, format.c_str());
  return out.str();
}

std::string FormatCurrentTime(const std::string& format) {
  using namespace std::chrono;
  const std::int64_t now =
      floor<seconds>(system_clock::now()).time_since_epoch().count();
  return FormatTime(format, &now);
}

}  // namespace foundation
