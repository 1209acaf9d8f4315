// Small string helpers shared across the program: replacing, splitting, file names, prefixes,
// numbers as text and formatted times. None of them throws.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Json {
class Value;
}

namespace foundation {

// The value's string form (jsoncpp's asString) read as UTF-8. An array or an object, which
// has no string form, gives the empty string.
std::wstring JsonValueToWString(const Json::Value& value);

// A copy of `source` with every occurrence of `search` replaced; the search goes on behind
// each inserted replacement. An empty `search` returns the copy unchanged.
std::string ReplaceAll(const std::string& source, const std::string& search,
                       const std::string& replacement);
std::wstring ReplaceAll(const std::wstring& source, const std::wstring& search,
                        const std::wstring& replacement);

// The pieces of `text` between the matches of the ECMAScript expression `pattern`; a last
// empty piece is dropped. An empty text or an invalid pattern gives no pieces.
std::vector<std::string> SplitByRegex(const std::string& pattern, const std::string& text);

// What follows the last "\" or "/"; empty when the path has no separator or ends in one.
std::string FileNameFromPath(const std::string& path);
std::wstring FileNameFromPath(const std::wstring& path);

// Case-sensitive; false when the text or the prefix is empty.
bool StartsWith(const std::wstring& text, const std::wstring& prefix);

std::wstring IntToWString(std::int32_t value);
std::string UInt64ToString(std::uint64_t value);
// The count of whole KiB (bytes / 1024, rounded down) as decimal text.
std::string BytesToKiBText(std::uint64_t bytes);

// The local time of `*time` (seconds since 1970) written with the strftime-style `format`;
// empty for a null pointer or a time before 1970 or after the year 3000.
std::string FormatTime(const std::string& format, const std::int64_t* time);
std::string FormatCurrentTime(const std::string& format);

}  // namespace foundation
