// Texts of key=value pairs joined by "&" (URL queries, page hook payloads) and URL escaping.
#pragma once

#include <map>
#include <string>

namespace foundation {

// Splits at every "&"; a piece's key is the text before its first "=", the value all after it.
// Pieces without "=" are skipped; a key seen again keeps its first value. Nothing is decoded.
std::map<std::string, std::string> ParseQueryString(const std::string& query);

// Reads at most `n` pieces: the text is cut at its first n-1 "&", the last piece keeping every
// later "&". Each piece is read as by ParseQueryString. n below 1 gives an empty map.
std::map<std::string, std::string> ParseQueryPairs(const std::string& text, int n);

// When `key` is present: its value's leading decimal number (optional sign; 0 when there are
// no digits), clamped to the int range, goes to `out` and the result is true. Otherwise false
// and `out` is untouched.
bool GetQueryInt(const std::map<std::string, std::string>& query, const std::string& key, int& out);

// ASCII letters, digits and "-_.~" pass; a space becomes "+"; every other byte "%XX".
std::string UrlEncode(const std::string& text);
// "+" becomes a space and "%" with two hex digits that byte; anything else, including a "%"
// without two hex digits after it, passes unchanged.
std::string UrlDecode(const std::string& text);

}  // namespace foundation
