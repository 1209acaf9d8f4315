// Counts the pixels of a test skin's red text on a rendered surface.
#pragma once

#include <cairo.h>

#include <cstdint>

#include "platform/ui/geometry.h"

namespace test_support {

// Pixels of clear red inside `area` (or outside it, when `inside` is false).
inline int RedPixels(cairo_surface_t* surface, const ui::Rect& area, bool inside = true) {
  const auto* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  int n = 0;
  for (int y = 0; y < cairo_image_surface_get_height(surface); ++y) {
    for (int x = 0; x < cairo_image_surface_get_width(surface); ++x) {
      if (area.Contains({x, y}) != inside) continue;
      const std::uint32_t p = *reinterpret_cast<const std::uint32_t*>(data + y * stride + x * 4);
      const int red = (p >> 16) & 0xFF, green = (p >> 8) & 0xFF, blue = p & 0xFF;
      if (red > 160 && green < 120 && blue < 120) ++n;
    }
  }
  return n;
}

}  // namespace test_support
