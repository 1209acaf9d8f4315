// Reads JSON text with the program's rule for \u escapes (DecodeJsonCodePoint): CJK code
// points become GBK bytes, others UTF-8. Everything else is jsoncpp's classic reader.
#pragma once

#include <json/value.h>

#include <string>
#include <string_view>

namespace foundation {

// Parses `text` into `root`. False (and `root` null) when the text is not valid JSON, a \u
// escape is malformed (too few hex digits, a high surrogate without a low one after it) or
// the nesting is too deep. Never throws.
bool ParseJson(std::string_view text, Json::Value& root);

// The pre-pass of ParseJson: `text` with every \u escape inside a string replaced by the
// bytes DecodeJsonCodePoint gives, written so that jsoncpp reads exactly those bytes (a quote,
// backslash or control character stays escaped). Bytes outside escapes and comments are
// copied unchanged. False on a malformed \u escape.
bool RewriteJsonEscapes(std::string_view text, std::string& out);

}  // namespace foundation
