// Draws the pictures of the client's skins into a folder: skin-art <folder>.
#include <cmath>
#include <cstdio>
#include <string>

#include "tools/skin-art/art.h"

namespace skin_art {

// Splits 0xRRGGBB into 0..1 channels by shifting and masking: 0x3B82F6 gives r 59/255 ≈ 0.23, g
// 130/255 ≈ 0.51 and b 246/255 ≈ 0.96. Bits above the low 24 are ignored.
Rgba Hex(unsigned rgb, double a) {
  return {((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0, a};
}

void Set(cairo_t* cr, Rgba c) { cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a); }

void RoundRect(cairo_t* cr, double x, double y, double w, double h, double r) {
  // Four quarter arcs run clockwise from the top-right corner. The new sub-path keeps the shape
  // from being joined by a line to an earlier current point. A radius of 0 gives a plain
  // rectangle.
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
  cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

void Gradient(cairo_t* cr, double y0, double y1, Rgba top, Rgba bottom) {
  cairo_pattern_t* p = cairo_pattern_create_linear(0, y0, 0, y1);
  cairo_pattern_add_color_stop_rgba(p, 0, top.r, top.g, top.b, top.a);
  cairo_pattern_add_color_stop_rgba(p, 1, bottom.r, bottom.g, bottom.b, bottom.a);
  // cairo_set_source takes its own reference, so destroying the pattern here leaves the context's
  // source valid.
  cairo_set_source(cr, p);
  cairo_pattern_destroy(p);
}

std::vector<Picture>& Pictures() {
  // A function-local static is built on its first call, so ArtRegistration objects in other files
  // can append to it during static initialisation, whatever order they run in.
  static std::vector<Picture> pictures;
  return pictures;
}

ArtRegistration::ArtRegistration(std::vector<Picture> pictures) {
  for (auto& picture : pictures) Pictures().push_back(std::move(picture));
}

namespace {

bool Write(const std::filesystem::path& folder, const Picture& picture) {
  // A picture may lie in a sub-folder ("main/loading/...").
  std::error_code ec;
  std::filesystem::create_directories((folder / picture.name).parent_path(), ec);
  // New image surfaces start fully transparent, so any pixel a draw function leaves untouched
  // stays clear in the PNG.
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, picture.width, picture.height);
  cairo_t* cr = cairo_create(s);
  picture.draw(cr);
  cairo_destroy(cr);
  const bool ok =
      cairo_surface_write_to_png(s, (folder / picture.name).c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(s);
  if (!ok) std::fprintf(stderr, "skin-art: cannot write %s\n", picture.name);
  return ok;
}

}  // namespace
}  // namespace skin_art

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: skin-art <folder>\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  bool ok = true;
  // &= does not short-circuit, so every picture is attempted even after one fails. An empty list
  // returns 0.
  for (const auto& picture : skin_art::Pictures()) ok &= skin_art::Write(folder, picture);
  return ok ? 0 : 1;
}
