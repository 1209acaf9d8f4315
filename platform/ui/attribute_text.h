// Parsing of the attribute values used by skin files: numbers, rectangles, booleans,
// colours, attribute lists and image descriptions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/ui/geometry.h"

namespace ui {

// A colour as 0xAARRGGBB.
using Color = std::uint32_t;

// "0xAARRGGBB", "#AARRGGBB" or "#RRGGBB" (hex). An alpha byte of 0 means opaque, as the
// skins are written for a platform that ignored it. Empty when not a colour.
std::optional<Color> ParseColor(std::wstring_view text);

// "l,t,r,b" (missing parts are 0; spaces allowed).
Rect ParseRect(std::wstring_view text);
// "cx,cy".
Size ParseSize(std::wstring_view text);
int ParseInt(std::wstring_view text, int fallback = 0);
// "true" (any case) or a non-zero number.
bool ParseBool(std::wstring_view text);

// Splits `name="value" name2="value2"` into pairs. Values may also be quoted with '; a
// backslash before a quote inside a value keeps the quote. Spaces around "=" are allowed.
std::vector<std::pair<std::wstring, std::wstring>> ParseAttributeList(std::wstring_view text);

// An image string: either a bare file name or key='value' pairs
// (file, source, dest, corner, fade, hole), spaces around "=" allowed; other keys are ignored.
struct ImageSpec {
  std::wstring file;            // as written, "\" or "/" separators
  std::optional<Rect> source;   // part of the picture
  std::optional<Rect> dest;     // place inside the control
  Rect corner;                  // nine-grid margins that keep their size
  int fade = 255;               // 0..255 opacity
  bool hole = false;            // do not paint the middle of the nine-grid
  bool IsEmpty() const { return file.empty(); }
};
ImageSpec ParseImageSpec(std::wstring_view text);

// Text helpers.
std::wstring_view TrimSpaces(std::wstring_view text);
bool EqualsNoCase(std::wstring_view a, std::wstring_view b);
std::string ToUtf8(std::wstring_view text);
std::wstring FromUtf8(std::string_view text);

}  // namespace ui
