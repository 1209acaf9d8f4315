// Where a caret stands in text laid out as Canvas::DrawText lays it out.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/ui/canvas.h"

namespace ui {

// The caret before character `index` of `text` laid out from the top-left of a rectangle
// `max_width` wide (wrapped when `style` wraps): its bar, relative to that top-left.
Rect CaretBox(std::wstring_view text, const FontSpec& font, int max_width, unsigned style, size_t index);

// The caret position (a character index of `text`) nearest to `point`, relative to the same
// top-left: in the line at that height (the first or last line above or below the text).
size_t CaretIndexAt(std::wstring_view text, const FontSpec& font, int max_width, unsigned style, Point point);

}  // namespace ui
