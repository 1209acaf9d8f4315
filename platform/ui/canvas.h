// Painting on a cairo context: colours, borders, pictures (with source, dest and nine-grid
// corners) and text laid out by pango.
#pragma once

#include <cairo.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/ui/attribute_text.h"
#include "platform/ui/geometry.h"

namespace ui {

struct FontSpec {
  std::wstring family = L"Noto Sans CJK SC";
  int size = 12;  // pixels
  bool bold = false;
  bool underline = false;
  bool italic = false;
};

// Text layout flags.
namespace text_style {
inline constexpr unsigned kLeft = 0x0;
inline constexpr unsigned kCenter = 0x1;
inline constexpr unsigned kRight = 0x2;
inline constexpr unsigned kTop = 0x0;
inline constexpr unsigned kVCenter = 0x4;
inline constexpr unsigned kBottom = 0x8;
inline constexpr unsigned kSingleLine = 0x20;
inline constexpr unsigned kWordBreak = 0x10;
inline constexpr unsigned kEndEllipsis = 0x8000;
}  // namespace text_style

// Resolves the file name of an image string to a host file.
class ImageResolver {
 public:
  virtual ~ImageResolver() = default;
  virtual std::filesystem::path ResolveImage(std::wstring_view file) const = 0;
};

class Canvas {
 public:
  Canvas(cairo_t* cr, const ImageResolver& resolver);
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  cairo_t* cairo() const { return cr_; }

  void FillRect(const Rect& rect, Color color);
  // Vertical gradient from `top` to `bottom`.
  void FillGradient(const Rect& rect, Color top, Color bottom);
  void FillRoundRect(const Rect& rect, Size round, Color color);
  void DrawBorder(const Rect& rect, int width, Color color, Size round);
  // Paints the picture of `spec` into `rect` (its dest is relative to rect's top-left).
  // False when the file cannot be read.
  bool DrawImage(const Rect& rect, const ImageSpec& spec);
  void DrawText(const Rect& rect, std::wstring_view text, const FontSpec& font, Color color,
                unsigned style);
  // Size of the text in one line (or wrapped to `max_width` when > 0).
  static Size MeasureText(std::wstring_view text, const FontSpec& font, int max_width = 0);

  // Clip stack; Save before clipping and Restore after.
  void Save();
  void Restore();
  void ClipRect(const Rect& rect);
  void ClipRoundRect(const Rect& rect, Size round);

 private:
  cairo_t* cr_;
  const ImageResolver& resolver_;
};

// Size of a picture file (0,0 when unreadable).
Size ImageFileSize(const std::filesystem::path& path);
// Drops every cached picture (after the skin files changed on disk).
void ClearImageCache();

}  // namespace ui
