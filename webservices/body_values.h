// Caller text placed into request bodies so that it can neither add nor change fields. The
// bodies are forms ("name=value&name=value", decoded by the service: "&" ends a value, "%XX"
// and "+" are decoded) whose values hold JSON objects, quoted or bare as each format shows.
// Text made of ordinary characters goes out unchanged.
#pragma once

#include <string>
#include <string_view>

namespace webservices {

enum class TextEncoding { Ansi, Utf8 };

// "%", "&" and "+" percent-encoded, so that the service's form decoding gives back the text.
// Text is read up to its first NUL.
std::string FormSafe(std::string_view text);

// The JSON string literal of the text, quotes included, written by the system's JSON rules
// (quote, backslash and control characters escaped, every UTF-16 unit from 0x80 up as \u),
// then made form-safe.
std::string QuotedBodyValue(std::string_view text, TextEncoding encoding);

// For formats that write values without quotes: the text itself when it is one bare token
// (letters, digits, bytes from 0x80 up and "-_.@|~!*$&%+="), made form-safe; any other text
// as QuotedBodyValue, so that no ",", ":", "}", quote or backslash in it reaches the object.
std::string BareBodyValue(std::string_view text, TextEncoding encoding);

}  // namespace webservices
