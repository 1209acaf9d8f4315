#include "foundation/json_reader.h"

#include <json/reader.h>

#include <cstdint>
#include <cstring>
#include <exception>

#include "foundation/json_text_rules.h"
#include "platform/win/percent_decoding.h"

namespace foundation {
namespace {

// Reads "\uXXXX" at `at`; false when it is not there in full.
bool ReadUnitEscape(const char* at, const char* end, std::uint32_t& unit) {
  if (end - at < 6 || at[0] != '\\' || at[1] != 'u') return false;
  unit = 0;
  for (int i = 2; i < 6; ++i) {
    const int digit = win::HexDigitValue(at[i]);
    if (digit < 0) return false;
    unit = unit << 4 | static_cast<std::uint32_t>(digit);
  }
  return true;
}

// One decoded byte inside a string literal, escaped where jsoncpp would read it otherwise
// (a GBK trail byte 0x5C is a backslash to jsoncpp).
void AppendStringByte(unsigned char byte, std::string& out) {
  if (byte == '"' || byte == '\\') {
    out.push_back('\\');
    out.push_back(static_cast<char>(byte));
  } else if (byte < 0x20) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    const char escape[6] = {'\\', 'u', '0', '0', kHex[byte >> 4], kHex[byte & 0xF]};
    out.append(escape, sizeof(escape));
  } else {
    out.push_back(static_cast<char>(byte));
  }
}

// The rewriter walks the text as jsoncpp's tokenizer does: strings, comments, the rest.
class EscapeRewriter {
 public:
  EscapeRewriter(std::string_view text, std::string& out)
      : at_(text.data()), end_(text.data() + text.size()), out_(out) {}

  bool Run() {
    while (at_ < end_) {
      const char* stop = at_;
      while (stop < end_ && *stop != '"' && *stop != '/') ++stop;
      out_.append(at_, stop);
      at_ = stop;
      if (at_ == end_) break;
      if (*at_ == '"') {
        if (!CopyString()) return false;
      } else {
        CopyComment();
      }
    }
    return true;
  }

 private:
  // From the opening quote to behind the closing one (or the end of an unterminated string).
  bool CopyString() {
    out_.push_back(*at_++);
    while (at_ < end_) {
      const char* stop = at_;
      while (stop < end_ && *stop != '"' && *stop != '\\') ++stop;
      out_.append(at_, stop);
      at_ = stop;
      if (at_ == end_) return true;
      if (*at_ == '"') {
        out_.push_back(*at_++);
        return true;
      }
      if (end_ - at_ >= 2 && at_[1] == 'u') {
        if (!RewriteUnicodeEscape()) return false;
      } else {
        // Any other escape is jsoncpp's to check; its second character cannot end the string.
        const std::ptrdiff_t length = end_ - at_ >= 2 ? 2 : 1;
        out_.append(at_, static_cast<std::size_t>(length));
        at_ += length;
      }
    }
    return true;
  }

  bool RewriteUnicodeEscape() {
    std::uint32_t code_point = 0;
    if (!ReadUnitEscape(at_, end_, code_point)) return false;
    at_ += 6;
    if (code_point >= 0xD800 && code_point <= 0xDBFF) {
      std::uint32_t low = 0;
      if (!ReadUnitEscape(at_, end_, low) || low < 0xDC00 || low > 0xDFFF) return false;
      at_ += 6;
      code_point = 0x10000 + ((code_point - 0xD800) << 10) + (low - 0xDC00);
    }
    char bytes[4];
    const std::size_t count = DecodeJsonCodePoint(code_point, bytes);
    for (std::size_t i = 0; i < count; ++i) {
      AppendStringByte(static_cast<unsigned char>(bytes[i]), out_);
    }
    return true;
  }

  // A "/* */" or "//" comment is copied whole so that a quote inside it starts no string;
  // a lone "/" is copied for jsoncpp to reject.
  void CopyComment() {
    const char* stop = at_ + 1;
    if (stop < end_ && *stop == '*') {
      stop = FindCommentEnd(stop + 1);
    } else if (stop < end_ && *stop == '/') {
      while (stop < end_ && *stop != '\n' && *stop != '\r') ++stop;
    }
    out_.append(at_, stop);
    at_ = stop;
  }

  const char* FindCommentEnd(const char* from) const {
    for (const char* star = from; star < end_; ++star) {
      star = static_cast<const char*>(std::memchr(star, '*', end_ - star));
      if (star == nullptr) break;
      if (star + 1 < end_ && star[1] == '/') return star + 2;
    }
    return end_;
  }

  const char* at_;
  const char* const end_;
  std::string& out_;
};

bool ParseWithJsoncpp(const char* begin, const char* end, Json::Value& root) {
  try {
    Json::Reader reader;  // classic reader: comments allowed, any root, extra text ignored
    if (reader.parse(begin, end, root)) return true;
  } catch (const std::exception&) {
    // jsoncpp throws when the nesting is too deep.
  }
  root = Json::Value();
  return false;
}

}  // namespace

bool RewriteJsonEscapes(std::string_view text, std::string& out) {
  out.clear();
  out.reserve(text.size());
  return EscapeRewriter(text, out).Run();
}

bool ParseJson(std::string_view text, Json::Value& root) {
  static constexpr std::string_view kUnicodeEscape = "\\u";
  if (text.find(kUnicodeEscape) == std::string_view::npos) {
    return ParseWithJsoncpp(text.data(), text.data() + text.size(), root);
  }
  try {
    std::string rewritten;
    if (!RewriteJsonEscapes(text, rewritten)) {
      root = Json::Value();
      return false;
    }
    return ParseWithJsoncpp(rewritten.data(), rewritten.data() + rewritten.size(), root);
  } catch (const std::exception&) {  // out of memory
    root = Json::Value();
    return false;
  }
}

}  // namespace foundation
