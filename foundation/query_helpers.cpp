/*
 * Splits "key=value&key=value" texts into ordered maps, reads integers from them and
 * percent-encodes text for URLs; decoding is left to win::FormDecode. Keys and values are not
 * decoded while they are split.
 */
#include "foundation/query_helpers.h"

#include <climits>
#include <cstdlib>

#include "platform/win/percent_decoding.h"

namespace foundation {
namespace {

void AddPiece(const std::string& piece, std::map<std::string, std::string>& out) {
  const size_t equals = piece.find('=');
  // A piece without "=" is dropped, and emplace keeps the first value of a repeated key:
  // "id=1&id=2" gives id "1".
  if (equals == std::string::npos) return;
  out.emplace(piece.substr(0, equals), piece.substr(equals + 1));
}

bool IsUnreserved(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_' || c == '.' || c == '~';
}

}  // namespace

std::map<std::string, std::string> ParseQueryString(const std::string& query) {
  std::map<std::string, std::string> result;
  if (query.empty()) return result;
  size_t start = 0;
  while (true) {
    const size_t amp = query.find('&', start);
    // A trailing "&" leaves an empty last piece, which AddPiece drops.
    AddPiece(query.substr(start, amp == std::string::npos ? std::string::npos : amp - start), result);
    if (amp == std::string::npos) break;
    start = amp + 1;
  }
  return result;
}

std::map<std::string, std::string> ParseQueryPairs(const std::string& text, int n) {
  std::map<std::string, std::string> result;
  if (n < 1) return result;
  size_t start = 0;
  // At most n - 1 splits are made, and the last piece keeps the rest: "a=1&b=2&c=3" with n 2 gives
  // a "1" and b "2&c=3".
  for (int piece = 1; piece < n; ++piece) {
    const size_t amp = text.find('&', start);
    if (amp == std::string::npos) break;
    AddPiece(text.substr(start, amp - start), result);
    start = amp + 1;
  }
  AddPiece(text.substr(start), result);
  return result;
}

bool GetQueryInt(const std::map<std::string, std::string>& query, const std::string& key, int& out) {
  const auto found = query.find(key);
  if (found == query.end()) return false;
  // strtol stops at the first non-digit and gives 0 when there is none, so "12x" reads 12 and "x"
  // reads 0, and both return true.
  const long value = std::strtol(found->second.c_str(), nullptr, 10);
  if (value > INT_MAX) out = INT_MAX;
  else if (value < INT_MIN) out = INT_MIN;
  else out = static_cast<int>(value);
  return true;
}

std::string UrlEncode(const std::string& text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  encoded.reserve(text.size() * 3);
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (IsUnreserved(c)) {
      encoded.push_back(ch);
    } else if (c == ' ') {
      encoded.push_back('+');
    } else {
      encoded.push_back('%');
      encoded.push_back(kHex[c >> 4]);
      encoded.push_back(kHex[c & 0x0F]);
    }
  }
  return encoded;
}

std::string UrlDecode(const std::string& text) { return win::FormDecode(text); }

}  // namespace foundation
