/*
 * Parses request bodies with decoding. ParseFormFields splits the body and form-decodes every
 * field, and FieldValue picks one out. JsonDataObject and JsonDataCode read the JsonData field
 * with a strict JSON reader, while ParseLooseObject reads a flat object through LooseReader.
 * Unlike form_body's readers, JsonData here ends at the first "&" and is decoded before parsing.
 */
#include "tools/platform-sim/families/request_body.h"

#include <json/reader.h>
#include <json/writer.h>

#include <cstdint>
#include <memory>

#include "platform/win/percent_decoding.h"

namespace platform_sim {
namespace {

// Encodes one code point in one to four bytes chosen by range. U+00E9 gives 0xC3 (0xC0 | 0xE9 >>
// 6) followed by 0xA9 (0x80 | 0xE9 & 0x3F).
void AppendUtf8(std::uint32_t code_point, std::string& out) {
  if (code_point < 0x80) {
    out.push_back(static_cast<char>(code_point));
  } else if (code_point < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code_point >> 6)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else if (code_point < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code_point >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code_point >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  }
}

// Reads one flat object whose values are quoted strings or bare tokens, keeping every name and
// value as text in their original order. Nested values are not read, and any failure gives
// nullopt.
class LooseReader {
 public:
  explicit LooseReader(std::string_view text) : text_(text) {}

  std::optional<Fields> Object() {
    Fields fields;
    SkipSpace();
    if (!Take('{')) return std::nullopt;
    SkipSpace();
    if (Take('}')) return End(std::move(fields));
    while (true) {
      std::optional<std::string> name = Token();
      SkipSpace();
      if (!name || !Take(':')) return std::nullopt;
      std::optional<std::string> value = Token();
      if (!value) return std::nullopt;
      fields.emplace_back(std::move(*name), std::move(*value));
      SkipSpace();
      if (Take('}')) return End(std::move(fields));
      if (!Take(',')) return std::nullopt;
    }
  }

 private:
  // Only whitespace may follow the closing brace; anything else fails the whole object.
  std::optional<Fields> End(Fields fields) {
    SkipSpace();
    if (at_ != text_.size()) return std::nullopt;
    return fields;
  }

  void SkipSpace() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\r' ||
                                  text_[at_] == '\n'))
      ++at_;
  }

  bool Take(char ch) {
    if (at_ < text_.size() && text_[at_] == ch) {
      ++at_;
      return true;
    }
    return false;
  }

  // A bare token runs to the next ",", ":" or "}" with trailing spaces and tabs trimmed, so {a: 1
  // ,b:x} yields (a, 1) and (b, x). A bare token may be empty and never fails.
  std::optional<std::string> Token() {
    SkipSpace();
    if (Take('"')) return QuotedRest();
    const std::size_t start = at_;
    while (at_ < text_.size() && text_[at_] != ',' && text_[at_] != ':' && text_[at_] != '}') ++at_;
    std::string_view token = text_.substr(start, at_ - start);
    while (!token.empty() && (token.back() == ' ' || token.back() == '\t')) token.remove_suffix(1);
    return std::string(token);
  }

  // Requires exactly four hex digits and consumes nothing on failure.
  std::optional<std::uint32_t> Hex4() {
    if (at_ + 4 > text_.size()) return std::nullopt;
    std::uint32_t value = 0;
    for (int index = 0; index < 4; ++index) {
      const int digit = win::HexDigitValue(text_[at_ + index]);
      if (digit < 0) return std::nullopt;
      value = value * 16 + static_cast<std::uint32_t>(digit);
    }
    at_ += 4;
    return value;
  }

  std::optional<std::string> QuotedRest() {
    std::string out;
    while (at_ < text_.size()) {
      const char ch = text_[at_++];
      if (ch == '"') return out;
      if (ch != '\\') {
        out.push_back(ch);
        continue;
      }
      if (at_ >= text_.size()) return std::nullopt;
      const char escape = text_[at_++];
      switch (escape) {
        case '"': out.push_back('"'); break;
        case '\\': out.push_back('\\'); break;
        case '/': out.push_back('/'); break;
        case 'b': out.push_back('\b'); break;
        case 'f': out.push_back('\f'); break;
        case 'n': out.push_back('\n'); break;
        case 'r': out.push_back('\r'); break;
        case 't': out.push_back('\t'); break;
        case 'u': {
          std::optional<std::uint32_t> unit = Hex4();
          if (!unit) return std::nullopt;
          std::uint32_t code_point = *unit;
          if (code_point >= 0xD800 && code_point < 0xDC00) {
            if (!Take('\\') || !Take('u')) return std::nullopt;
            std::optional<std::uint32_t> low = Hex4();
            if (!low || *low < 0xDC00 || *low > 0xDFFF) return std::nullopt;
            code_point = 0x10000 + ((code_point - 0xD800) << 10) + (*low - 0xDC00);
          }
          AppendUtf8(code_point, out);
          break;
        }
        default:
          return std::nullopt;
      }
    }
    // Reaching the end of the text without a closing quote fails.
    return std::nullopt;
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

}  // namespace

// The loop runs while start <= size, so the last piece is read even when it is empty, and pieces
// without "=" are dropped. For example, a=1&b&c=x gives (a, 1) and (c, x), and an empty body gives
// no fields.
Fields ParseFormFields(std::string_view body) {
  Fields fields;
  std::size_t start = 0;
  while (start <= body.size()) {
    const std::size_t end = std::min(body.find('&', start), body.size());
    const std::string_view piece = body.substr(start, end - start);
    const std::size_t equals = piece.find('=');
    if (equals != std::string_view::npos)
      fields.emplace_back(win::FormDecode(piece.substr(0, equals)), win::FormDecode(piece.substr(equals + 1)));
    start = end + 1;
  }
  return fields;
}

// When a name repeats, the first field with that name wins.
std::optional<std::string> FieldValue(const Fields& fields, std::string_view name) {
  for (const auto& [field, value] : fields)
    if (field == name) return value;
  return std::nullopt;
}

std::optional<Fields> ParseLooseObject(std::string_view text) { return LooseReader(text).Object(); }

// Returns null when JsonData is missing, fails to parse or is not an object.
Json::Value JsonDataObject(const RecordedRequest& request) {
  const std::optional<std::string> text = FieldValue(ParseFormFields(request.body), "JsonData");
  if (!text) return Json::Value();
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value root;
  std::string errors;
  if (!reader->parse(text->data(), text->data() + text->size(), &root, &errors) ||
      !root.isObject())
    return Json::Value();
  return root;
}

// Tries "code" before "Code". A string is returned as is and an integer as decimal text; anything
// else gives empty text.
std::string JsonDataCode(const RecordedRequest& request) {
  const Json::Value root = JsonDataObject(request);
  if (!root.isObject()) return {};
  for (const char* name : {"code", "Code"}) {
    const Json::Value& code = root[name];
    if (code.isString()) return code.asString();
    if (code.isIntegral()) return std::to_string(code.asLargestInt());
  }
  return {};
}

std::string WriteReplyJson(const Json::Value& value) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  builder["emitUTF8"] = true;
  return Json::writeString(builder, value);
}

}  // namespace platform_sim
