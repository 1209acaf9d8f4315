/*
 * Draws fills, borders, images and text onto a cairo context, and measures text and caret
 * positions with pango. Images go through a process-wide cache keyed by the path ImageResolver
 * gives, guarded by a mutex; the cache holds one reference to each decoded PNG, and each user
 * takes another and releases it after drawing. Colours arrive as 0xAARRGGBB and are split into
 * cairo's 0..1 channels. MeasureText and the caret functions build pango layouts on a throwaway
 * 1×1 surface, so they need no canvas, and DrawText and CaretLayout share one rule for when text
 * wraps.
 */
#include "platform/ui/canvas.h"
#include "platform/ui/text_caret.h"

#include <pango/pangocairo.h>

#include <cmath>
#include <map>
#include <memory>
#include <mutex>

namespace ui {

namespace {

struct SurfaceDeleter {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

struct ImageCache {
  std::mutex mutex;
  // Each entry owns one reference, released when ClearImageCache empties the map.
  std::map<std::filesystem::path, SurfacePtr> surfaces;
};

ImageCache& Cache() {
  static ImageCache cache;
  return cache;
}

// A new reference to the decoded picture, or null.
cairo_surface_t* LoadImage(const std::filesystem::path& path) {
  if (path.empty()) return nullptr;
  auto& cache = Cache();
  std::lock_guard lock(cache.mutex);
  auto it = cache.surfaces.find(path);
  // A failed decode is not cached, so the file is tried again on every call.
  if (it == cache.surfaces.end()) {
    cairo_surface_t* surface = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(surface);
      return nullptr;
    }
    it = cache.surfaces.emplace(path, SurfacePtr(surface)).first;
  }
  // The caller gets its own reference and must destroy it; the cached one stays.
  return cairo_surface_reference(it->second.get());
}

void SetColor(cairo_t* cr, Color color) {
  // 0x80FF0000 gives red 1, green 0, blue 0 and alpha 128/255, about 0.5.
  cairo_set_source_rgba(cr, ((color >> 16) & 0xFF) / 255.0, ((color >> 8) & 0xFF) / 255.0,
                        (color & 0xFF) / 255.0, ((color >> 24) & 0xFF) / 255.0);
}

void RoundRectPath(cairo_t* cr, double x, double y, double w, double h, double rx, double ry) {
  // Radii are limited to half the size: a 10-wide rectangle with rx 8 uses 5; a zero radius draws
  // a plain rectangle.
  rx = std::min(rx, w / 2);
  ry = std::min(ry, h / 2);
  if (rx <= 0 || ry <= 0) {
    cairo_rectangle(cr, x, y, w, h);
    return;
  }
  cairo_new_sub_path(cr);
  // Each corner is a unit-circle arc scaled by rx and ry, so unequal radii give elliptical
  // corners; save and restore keep the scale from affecting later path parts.
  auto corner = [&](double cx, double cy, double a1, double a2) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    cairo_arc(cr, 0, 0, 1, a1, a2);
    cairo_restore(cr);
  };
  // Corners go clockwise from the top right, and cairo joins the arcs with straight edges.
  corner(x + w - rx, y + ry, -M_PI / 2, 0);
  corner(x + w - rx, y + h - ry, 0, M_PI / 2);
  corner(x + rx, y + h - ry, M_PI / 2, M_PI);
  corner(x + rx, y + ry, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

// Paints source part `src` of the picture scaled into `dst`.
void Blit(cairo_t* cr, cairo_surface_t* image, double sx, double sy, double sw, double sh,
          double dx, double dy, double dw, double dh, double alpha) {
  // Empty or inverted cells, as in a nine-grid whose margins exceed the target, paint nothing.
  if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;
  cairo_save(cr);
  // The clip keeps the padded extend from painting outside the target cell.
  cairo_rectangle(cr, dx, dy, dw, dh);
  cairo_clip(cr);
  cairo_translate(cr, dx, dy);
  // Maps source pixels to target pixels: a 10-wide part drawn into 40 pixels gives a factor of 4.
  cairo_scale(cr, dw / sw, dh / sh);
  // Only the source part is sampled, so scaling does not bleed its neighbours in.
  cairo_surface_t* part = cairo_surface_create_for_rectangle(image, sx, sy, sw, sh);
  cairo_set_source_surface(cr, part, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
  cairo_paint_with_alpha(cr, alpha);
  cairo_restore(cr);
  cairo_surface_destroy(part);
}

PangoLayout* MakeLayout(cairo_t* cr, std::wstring_view text, const FontSpec& font) {
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* desc = pango_font_description_new();
  const std::string family = ToUtf8(font.family.empty() ? L"Noto Sans CJK SC" : font.family);
  // The CJK face comes first so Chinese always has glyphs.
  pango_font_description_set_family(desc, (family + ",Noto Sans CJK SC,sans-serif").c_str());
  // The size is an absolute pixel height, at least 1, converted to pango units.
  pango_font_description_set_absolute_size(desc, std::max(font.size, 1) * PANGO_SCALE);
  pango_font_description_set_weight(desc, font.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_style(desc, font.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  pango_layout_set_font_description(layout, desc);
  pango_font_description_free(desc);
  const std::string utf8 = ToUtf8(text);
  pango_layout_set_text(layout, utf8.c_str(), static_cast<int>(utf8.size()));
  if (font.underline) {
    PangoAttrList* attrs = pango_attr_list_new();
    pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    // The underline attribute keeps its default range, so it covers the whole text.
    pango_layout_set_attributes(layout, attrs);
    pango_attr_list_unref(attrs);
  }
  // The caller owns the layout and must unref it.
  return layout;
}

}  // namespace

Canvas::Canvas(cairo_t* cr, const ImageResolver& resolver) : cr_(cr), resolver_(resolver) {}

void Canvas::FillRect(const Rect& rect, Color color) {
  if (rect.IsEmpty()) return;
  SetColor(cr_, color);
  cairo_rectangle(cr_, rect.left, rect.top, rect.Width(), rect.Height());
  cairo_fill(cr_);
}

void Canvas::FillGradient(const Rect& rect, Color top, Color bottom) {
  if (rect.IsEmpty()) return;
  // A vertical gradient running from the rectangle's top edge to its bottom edge.
  cairo_pattern_t* pattern = cairo_pattern_create_linear(0, rect.top, 0, rect.bottom);
  auto stop = [&](double at, Color c) {
    cairo_pattern_add_color_stop_rgba(pattern, at, ((c >> 16) & 0xFF) / 255.0,
                                      ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0,
                                      ((c >> 24) & 0xFF) / 255.0);
  };
  stop(0, top);
  stop(1, bottom);
  cairo_set_source(cr_, pattern);
  cairo_rectangle(cr_, rect.left, rect.top, rect.Width(), rect.Height());
  cairo_fill(cr_);
  cairo_pattern_destroy(pattern);
}

void Canvas::FillRoundRect(const Rect& rect, Size round, Color color) {
  if (rect.IsEmpty()) return;
  SetColor(cr_, color);
  // `round` holds corner diameters, halved into radii: {8, 8} gives radius 4.
  RoundRectPath(cr_, rect.left, rect.top, rect.Width(), rect.Height(), round.cx / 2.0,
                round.cy / 2.0);
  cairo_fill(cr_);
}

void Canvas::DrawBorder(const Rect& rect, int width, Color color, Size round) {
  if (rect.IsEmpty() || width <= 0) return;
  SetColor(cr_, color);
  cairo_set_line_width(cr_, width);
  // The path is inset by half the width because cairo strokes centred on it: width 2 on 0..10 puts
  // the path at 1..9 and the ink at 0..10.
  const double half = width / 2.0;
  RoundRectPath(cr_, rect.left + half, rect.top + half, rect.Width() - width,
                rect.Height() - width, round.cx / 2.0, round.cy / 2.0);
  cairo_stroke(cr_);
}

bool Canvas::DrawImage(const Rect& rect, const ImageSpec& spec) {
  if (spec.IsEmpty()) return false;
  // Returns false only for an empty spec or a picture that does not load; true even when clipping
  // leaves nothing to paint.
  cairo_surface_t* image = LoadImage(resolver_.ResolveImage(spec.file));
  if (image == nullptr) return false;
  const int image_w = cairo_image_surface_get_width(image);
  const int image_h = cairo_image_surface_get_height(image);
  Rect src = spec.source.value_or(Rect{0, 0, image_w, image_h});
  // A source rectangle reaching outside the picture is cut to its bounds.
  src = src.Intersect({0, 0, image_w, image_h});
  Rect dst = rect;
  if (spec.dest) {
    // dest is relative to `rect` and is cut at its right and bottom edges only.
    dst = spec.dest->Offset(rect.left, rect.top);
    dst.right = std::min(dst.right, rect.right);
    dst.bottom = std::min(dst.bottom, rect.bottom);
  }
  // fade 128 gives alpha about 0.5.
  const double alpha = spec.fade / 255.0;
  if (!src.IsEmpty() && !dst.IsEmpty()) {
    const Rect& c = spec.corner;
    const bool grid = c.left || c.top || c.right || c.bottom;
    if (!grid) {
      Blit(cr_, image, src.left, src.top, src.Width(), src.Height(), dst.left, dst.top,
           dst.Width(), dst.Height(), alpha);
    } else {
      // Nine cells: corners keep their size, edges stretch one way, the middle both ways.
      const int sx[4] = {src.left, src.left + c.left, src.right - c.right, src.right};
      const int sy[4] = {src.top, src.top + c.top, src.bottom - c.bottom, src.bottom};
      const int dx[4] = {dst.left, dst.left + c.left, dst.right - c.right, dst.right};
      const int dy[4] = {dst.top, dst.top + c.top, dst.bottom - c.bottom, dst.bottom};
      // With source width 30, corner left and right 10 and target width 100, sx is {0, 10, 20, 30}
      // and dx is {0, 10, 90, 100}: the middle column stretches 10 pixels into 80.
      for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
          // hole leaves out only the middle cell.
          if (spec.hole && row == 1 && col == 1) continue;
          Blit(cr_, image, sx[col], sy[row], sx[col + 1] - sx[col], sy[row + 1] - sy[row],
               dx[col], dy[row], dx[col + 1] - dx[col], dy[row + 1] - dy[row], alpha);
        }
      }
    }
  }
  cairo_surface_destroy(image);
  return true;
}

void Canvas::DrawText(const Rect& rect, std::wstring_view text, const FontSpec& font,
                      Color color, unsigned style) {
  if (text.empty() || rect.IsEmpty()) return;
  PangoLayout* layout = MakeLayout(cr_, text, font);
  // Text is single-line when kSingleLine is set or kWordBreak is not; only the other case wraps,
  // at words or characters.
  const bool single = (style & text_style::kSingleLine) || !(style & text_style::kWordBreak);
  const bool ellipsize = single && (style & text_style::kEndEllipsis);
  // A single line is never wrapped: without an ellipsis it runs on and the clip cuts it, so
  // pango gets no width and the alignment is placed here.
  if (!single || ellipsize) pango_layout_set_width(layout, rect.Width() * PANGO_SCALE);
  if (single) {
    pango_layout_set_single_paragraph_mode(layout, TRUE);
    pango_layout_set_ellipsize(layout, ellipsize ? PANGO_ELLIPSIZE_END : PANGO_ELLIPSIZE_NONE);
  } else {
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
  }
  // For wrapped or ellipsized text, which has a width, pango aligns; lines without a width are
  // placed by hand below.
  if (style & text_style::kCenter) {
    pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER);
  } else if (style & text_style::kRight) {
    pango_layout_set_alignment(layout, PANGO_ALIGN_RIGHT);
  }
  int w = 0, h = 0;
  pango_layout_get_pixel_size(layout, &w, &h);
  double x = rect.left;
  if (single && !ellipsize) {
    if (style & text_style::kCenter) {
      // Integer centring: a 100-wide rectangle and 41-wide text start at left + 29.
      x = rect.left + (rect.Width() - w) / 2;
    } else if (style & text_style::kRight) {
      x = rect.right - w;
    }
  }
  double y = rect.top;
  if (style & text_style::kVCenter) {
    // Vertical placement applies to every style; with neither flag the text starts at the top.
    y = rect.top + (rect.Height() - h) / 2.0;
  } else if (style & text_style::kBottom) {
    y = rect.bottom - h;
  }
  cairo_save(cr_);
  // Clipped to the rectangle's width; a line taller than a tight rectangle keeps its
  // ascent and descent.
  const double clip_top = std::min<double>(rect.top, y);
  const double clip_bottom = std::max<double>(rect.bottom, y + h);
  cairo_rectangle(cr_, rect.left, clip_top, rect.Width(), clip_bottom - clip_top);
  cairo_clip(cr_);
  SetColor(cr_, color);
  cairo_move_to(cr_, x, y);
  pango_cairo_show_layout(cr_, layout);
  cairo_restore(cr_);
  g_object_unref(layout);
}

Size Canvas::MeasureText(std::wstring_view text, const FontSpec& font, int max_width) {
  // A scratch 1×1 surface gives pango a context; no pixels are drawn.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  cairo_t* cr = cairo_create(surface);
  PangoLayout* layout = MakeLayout(cr, text, font);
  // A max_width of 0 or less measures the unwrapped natural size.
  if (max_width > 0) {
    pango_layout_set_width(layout, max_width * PANGO_SCALE);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
  }
  int w = 0, h = 0;
  pango_layout_get_pixel_size(layout, &w, &h);
  g_object_unref(layout);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return {w, h};
}

namespace {

// A layout of `text` as a caret sees it: wrapped when `style` wraps.
PangoLayout* CaretLayout(cairo_t* cr, std::wstring_view text, const FontSpec& font, int max_width, unsigned style) {
  PangoLayout* layout = MakeLayout(cr, text, font);
  const bool single = (style & text_style::kSingleLine) || !(style & text_style::kWordBreak);
  // Same single-line rule as DrawText; a max_width of 0 or less leaves the text unwrapped.
  if (!single && max_width > 0) {
    pango_layout_set_width(layout, max_width * PANGO_SCALE);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
  }
  return layout;
}

}  // namespace

size_t CaretIndexAt(std::wstring_view text, const FontSpec& font, int max_width, unsigned style, Point point) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  cairo_t* cr = cairo_create(surface);
  PangoLayout* layout = CaretLayout(cr, text, font, max_width, style);
  int index = 0, trailing = 0;
  // `point` is taken relative to the layout's top-left in pixels and scaled to pango units.
  pango_layout_xy_to_index(layout, point.x * PANGO_SCALE, point.y * PANGO_SCALE, &index, &trailing);
  g_object_unref(layout);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  // The byte index in the UTF-8 text, as characters; a trailing hit stands after the character.
  const std::string utf8 = ToUtf8(text);
  size_t characters = 0;
  // Counts lead bytes before pango's byte index: for "éa" (0xC3 0xA9 0x61) an index of 2 gives one
  // character. ToUtf8 encodes each wchar_t as one code point, so the count indexes `text`.
  for (size_t i = 0; i < utf8.size() && i < static_cast<size_t>(index); ++i)
    if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80) ++characters;
  // The trailing count is added and the result is held to text.size().
  return std::min(characters + static_cast<size_t>(std::max(trailing, 0)), text.size());
}

Rect CaretBox(std::wstring_view text, const FontSpec& font, int max_width, unsigned style,
                      size_t index) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  cairo_t* cr = cairo_create(surface);
  PangoLayout* layout = CaretLayout(cr, text, font, max_width, style);
  // The character index becomes a byte offset by encoding the prefix; indexes past the end clamp
  // to the end.
  const std::string before = ToUtf8(text.substr(0, std::min(index, text.size())));
  PangoRectangle strong{};
  pango_layout_get_cursor_pos(layout, static_cast<int>(before.size()), &strong, nullptr);
  g_object_unref(layout);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  const int x = PANGO_PIXELS(strong.x);
  const int top = PANGO_PIXELS(strong.y);
  // The caret is one pixel wide at the strong cursor position and at least one pixel tall.
  return {x, top, x + 1, top + std::max(PANGO_PIXELS(strong.height), 1)};
}

void Canvas::Save() { cairo_save(cr_); }
void Canvas::Restore() { cairo_restore(cr_); }

void Canvas::ClipRect(const Rect& rect) {
  // Negative sizes become 0, so an inverted rectangle clips everything out; the clip intersects
  // the current one until Restore.
  cairo_rectangle(cr_, rect.left, rect.top, std::max(rect.Width(), 0), std::max(rect.Height(), 0));
  cairo_clip(cr_);
}

void Canvas::ClipRoundRect(const Rect& rect, Size round) {
  RoundRectPath(cr_, rect.left, rect.top, std::max(rect.Width(), 0), std::max(rect.Height(), 0),
                round.cx / 2.0, round.cy / 2.0);
  cairo_clip(cr_);
}

Size ImageFileSize(const std::filesystem::path& path) {
  // Loads through the cache, so asking for a size also keeps the decoded picture for drawing; an
  // unloadable file gives an empty Size.
  cairo_surface_t* image = LoadImage(path);
  if (image == nullptr) return {};
  Size size{cairo_image_surface_get_width(image), cairo_image_surface_get_height(image)};
  cairo_surface_destroy(image);
  return size;
}

void ClearImageCache() {
  auto& cache = Cache();
  std::lock_guard lock(cache.mutex);
  // Only the cache's references go; surfaces that callers still hold stay alive until they destroy
  // them.
  cache.surfaces.clear();
}

}  // namespace ui

// Fontconfig, pango and glib keep process-wide caches that live until the process ends;
// the leak checker of sanitizer builds is told so.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libpango-1.0.so\nleak:libpangoft2-1.0.so\n"
         "leak:libglib-2.0.so\nleak:libgobject-2.0.so\nleak:libharfbuzz.so\n";
}
