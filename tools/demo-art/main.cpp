// Draws the pictures of the demo games into a folder: demo-art <folder>. Each game gets its
// icon (48x48), cover (180x240) and background (320x180), named <ProductName>-icon.png,
// -cover.png and -background.png: its own colours and motif, the cover and background also
// its name.
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

struct Rgb {
  double r, g, b;
};

// Splits a 0xRRGGBB number into its three bytes and scales each by 1/255: 0xFF8000 gives r 1.0, g
// 128/255 ≈ 0.502, b 0.
Rgb Hex(unsigned rgb) { return {((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0}; }

// The alpha defaults to 1, which is fully opaque.
void Set(cairo_t* cr, Rgb c, double a = 1.0) { cairo_set_source_rgba(cr, c.r, c.g, c.b, a); }

enum class Motif { kPlanet, kCity, kRacer, kCrystals, kFortress, kIsland, kForge };

// One game's pictures. product forms the three file names and name is the text drawn on the cover
// and background. top and bottom are the ends of the gradient and accent is the motif's main
// colour, all as 0xRRGGBB numbers for Hex.
struct Art {
  const char* product;
  const char* name;
  unsigned top, bottom, accent;
  Motif motif;
};

// main writes three files for each entry, so these seven entries give 21 PNGs.
constexpr Art kArts[] = {
    {"StarVoyage", "星海远航", 0x0B1A3C, 0x28407A, 0xF4D35E, Motif::kPlanet},
    {"DragonCity", "龙城传说", 0x7A1F1F, 0xE0702A, 0xFFD27A, Motif::kCity},
    {"PixelRacer", "像素赛车", 0x3A1C6E, 0x1F8A8A, 0xFF4F6D, Motif::kRacer},
    {"CrystalMine", "水晶矿坑", 0x1B2B2E, 0x4A3B2A, 0x6FF0FF, Motif::kCrystals},
    {"SkyFortress", "天空要塞", 0x3F8FD8, 0xBFE3FF, 0x3A4660, Motif::kFortress},
    {"CloudIsland", "云端岛屿", 0x7EC8F0, 0xE8F6FF, 0x3FA34D, Motif::kIsland},
    {"RuneForge", "符文工坊", 0x2B1B3D, 0x8C3B1F, 0xFF9F1C, Motif::kForge},
};

// A vertical gradient from top at y 0 to bottom at y h, painted over the whole surface. The
// pattern can be destroyed right after cairo_set_source because the context keeps its own
// reference to it.
void Background(cairo_t* cr, const Art& art, double h) {
  cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, h);
  const Rgb top = Hex(art.top), bottom = Hex(art.bottom);
  cairo_pattern_add_color_stop_rgb(p, 0, top.r, top.g, top.b);
  cairo_pattern_add_color_stop_rgb(p, 1, bottom.r, bottom.g, bottom.b);
  cairo_set_source(cr, p);
  cairo_paint(cr);
  cairo_pattern_destroy(p);
}

// The motif in a square of side s at (x, y).
void DrawMotif(cairo_t* cr, const Art& art, double x, double y, double s) {
  // Every motif is drawn in a 100x100 space. The translate and scale map that space onto the
  // s-sized square, and the cairo_restore at the end undoes both so DrawName works in pixels
  // again. For an icon, s = 48 * 0.9 = 43.2, so a radius of 22 becomes about 9.5 px.
  const Rgb accent = Hex(art.accent);
  cairo_save(cr);
  cairo_translate(cr, x, y);
  cairo_scale(cr, s / 100.0, s / 100.0);
  switch (art.motif) {
    case Motif::kPlanet:
      Set(cr, Hex(0xFFFFFF), 0.9);
      for (int i = 0; i < 14; ++i) {
        // Stars are placed by fmod. For i = 3 that is x = 111 mod 100 = 11 and y = 170 mod 100 =
        // 70. Every third star (i % 3 == 0) gets radius 1.6 and the rest get 0.9.
        cairo_arc(cr, std::fmod(i * 37.0, 100), std::fmod(i * 53.0 + 11, 100), i % 3 == 0 ? 1.6 : 0.9, 0, 2 * M_PI);
        cairo_fill(cr);
      }
      Set(cr, accent);
      cairo_arc(cr, 52, 52, 22, 0, 2 * M_PI);
      cairo_fill(cr);
      cairo_set_line_width(cr, 4);
      Set(cr, Hex(0xFFFFFF), 0.85);
      // The ring's path is built with y squashed to 0.32, which makes an ellipse 72 wide and about
      // 23 tall. It is stroked after cairo_restore, so the width-4 line is not squashed as well.
      cairo_save(cr);
      cairo_translate(cr, 52, 52);
      cairo_scale(cr, 1.0, 0.32);
      cairo_arc(cr, 0, 0, 36, 0, 2 * M_PI);
      cairo_restore(cr);
      cairo_stroke(cr);
      break;
    case Motif::kCity:
      Set(cr, accent);
      cairo_arc(cr, 70, 30, 14, 0, 2 * M_PI);
      cairo_fill(cr);
      Set(cr, Hex(0x2A0A0A));
      for (int i = 0; i < 7; ++i) {
        // Building heights are 25 + (i * 29 mod 45): for i = 2 that is 58 mod 45 = 13, giving 38.
        // All seven stand on y 100 and are filled together at the cairo_fill below.
        const double height = 25 + std::fmod(i * 29.0, 45);
        cairo_rectangle(cr, i * 14.5, 100 - height, 12, height);
      }
      cairo_fill(cr);
      cairo_move_to(cr, 38, 55);  // a pagoda roof
      cairo_line_to(cr, 50, 42);
      cairo_line_to(cr, 62, 55);
      cairo_close_path(cr);
      cairo_fill(cr);
      break;
    case Motif::kRacer:
      Set(cr, Hex(0x202030));
      // The road is a trapezoid, 20 wide at y 10 and 90 wide at y 100.
      cairo_move_to(cr, 40, 10);
      cairo_line_to(cr, 60, 10);
      cairo_line_to(cr, 95, 100);
      cairo_line_to(cr, 5, 100);
      cairo_close_path(cr);
      cairo_fill(cr);
      Set(cr, Hex(0xFFFFFF), 0.8);
      // Centre dashes at y 18, 40, 62 and 84; the last one ends at 94, inside the square.
      for (int i = 0; i < 4; ++i) cairo_rectangle(cr, 48, 18 + i * 22, 4, 10);
      cairo_fill(cr);
      Set(cr, accent);
      cairo_rectangle(cr, 34, 60, 32, 16);
      cairo_rectangle(cr, 40, 50, 20, 10);
      cairo_fill(cr);
      Set(cr, Hex(0x101010));
      cairo_rectangle(cr, 30, 72, 8, 8);
      cairo_rectangle(cr, 62, 72, 8, 8);
      cairo_fill(cr);
      break;
    case Motif::kCrystals:
      for (int i = 0; i < 3; ++i) {
        // Crystals sit at x 25, 50 and 75. The middle one is 65 high and the others 40, and alpha
        // rises 0.6, 0.8, 1.0 from left to right. Each base rests on y 90, the top of the ground
        // strip.
        const double cx = 25 + i * 25, height = 40 + (i == 1 ? 25 : 0);
        Set(cr, accent, 0.6 + 0.2 * i);
        cairo_move_to(cr, cx, 90 - height);
        cairo_line_to(cr, cx + 11, 90 - height * 0.6);
        cairo_line_to(cr, cx + 7, 90);
        cairo_line_to(cr, cx - 7, 90);
        cairo_line_to(cr, cx - 11, 90 - height * 0.6);
        cairo_close_path(cr);
        cairo_fill(cr);
      }
      Set(cr, Hex(0x2A1D12));
      cairo_rectangle(cr, 0, 90, 100, 10);
      cairo_fill(cr);
      break;
    case Motif::kFortress:
      Set(cr, Hex(0xFFFFFF), 0.9);
      // The cloud is drawn before the walls so the fortress covers its top.
      for (const double cx : {25.0, 50.0, 75.0}) {
        cairo_arc(cr, cx, 80, 16, 0, 2 * M_PI);
        cairo_fill(cr);
      }
      Set(cr, accent);
      cairo_rectangle(cr, 25, 45, 50, 30);
      // Five merlons, each 6 wide, at x 25, 36, 47, 58 and 69 along the top of the wall.
      for (int i = 0; i < 5; ++i) cairo_rectangle(cr, 25 + i * 11, 39, 6, 6);
      cairo_rectangle(cr, 44, 22, 12, 23);
      cairo_fill(cr);
      cairo_move_to(cr, 42, 22);
      cairo_line_to(cr, 50, 10);
      cairo_line_to(cr, 58, 22);
      cairo_close_path(cr);
      cairo_fill(cr);
      break;
    case Motif::kIsland:
      Set(cr, Hex(0xFFFFFF), 0.95);
      for (const double cx : {30.0, 45.0, 60.0}) {
        cairo_arc(cr, cx, 28, 13, 0, 2 * M_PI);
        cairo_fill(cr);
      }
      Set(cr, Hex(0x8B5A2B));
      cairo_move_to(cr, 15, 62);
      cairo_line_to(cr, 85, 62);
      cairo_line_to(cr, 50, 95);
      cairo_close_path(cr);
      cairo_fill(cr);
      Set(cr, accent);
      // The arc runs from angle π to 2π, which with cairo's y-down axis is the upper half. Filling
      // closes it along the chord at y 62, giving a dome over the brown wedge.
      cairo_arc(cr, 50, 62, 35, M_PI, 2 * M_PI);
      cairo_fill(cr);
      break;
    case Motif::kForge:
      // An anvil under a glowing rune.
      Set(cr, accent, 0.35);
      // A faint halo at alpha 0.35 behind the rune.
      cairo_arc(cr, 50, 30, 22, 0, 2 * M_PI);
      cairo_fill(cr);
      Set(cr, accent);
      cairo_set_line_width(cr, 5);
      // The rune's three strokes share one path and are stroked once at width 5.
      cairo_move_to(cr, 50, 14);
      cairo_line_to(cr, 50, 46);
      cairo_move_to(cr, 50, 22);
      cairo_line_to(cr, 62, 32);
      cairo_move_to(cr, 50, 32);
      cairo_line_to(cr, 38, 42);
      cairo_stroke(cr);
      Set(cr, Hex(0x2E2E36));
      // The anvil outline is eight points, symmetric about x 50.
      cairo_move_to(cr, 14, 60);
      cairo_line_to(cr, 86, 60);
      cairo_line_to(cr, 74, 72);
      cairo_line_to(cr, 62, 72);
      cairo_line_to(cr, 66, 88);
      cairo_line_to(cr, 34, 88);
      cairo_line_to(cr, 38, 72);
      cairo_line_to(cr, 26, 72);
      cairo_close_path(cr);
      cairo_fill(cr);
      Set(cr, Hex(0x1B1B22));
      cairo_rectangle(cr, 26, 88, 48, 8);
      cairo_fill(cr);
      break;
  }
  cairo_restore(cr);
}

void DrawName(cairo_t* cr, const Art& art, double w, double h, double size) {
  cairo_select_font_face(cr, "Noto Sans CJK SC", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  cairo_set_font_size(cr, size);
  cairo_text_extents_t extents;
  cairo_text_extents(cr, art.name, &extents);
  // Centres the glyphs' ink rather than their advance by subtracting x_bearing. With w 180, ink
  // width 100 and bearing 2, x is 38.
  const double x = (w - extents.width) / 2 - extents.x_bearing;
  const double y = h - size * 0.6;
  Set(cr, Hex(0x000000), 0.45);
  // The band runs from 1.2 sizes above the baseline to 0.1 size above the bottom. On a cover (h
  // 240, size 21.6) that is y 201.1 to 237.8.
  cairo_rectangle(cr, 0, y - size * 1.2, w, size * 1.7);
  cairo_fill(cr);
  Set(cr, Hex(0xFFFFFF));
  cairo_move_to(cr, x, y);
  cairo_show_text(cr, art.name);
}

bool Write(const std::filesystem::path& file, int w, int h, const Art& art, bool named) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  cairo_t* cr = cairo_create(s);
  Background(cr, art, h);
  // The motif is smaller and raised by 8% of h when a name goes under it. On a cover the side is
  // 135 and y is 52.5 - 19.2 = 33.3; on an icon the side is 43.2 and the margin is 2.4.
  const double side = std::min(w, h) * (named ? 0.75 : 0.9);
  DrawMotif(cr, art, (w - side) / 2, named ? (h - side) / 2 - h * 0.08 : (h - side) / 2, side);
  // Wide pictures (the background) use a font 13% of h and tall ones 9%: 23.4 and 21.6.
  if (named) DrawName(cr, art, w, h, h * (w > h ? 0.13 : 0.09));
  cairo_destroy(cr);
  const bool ok = cairo_surface_write_to_png(s, file.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(s);
  // The failure is reported here, and main still goes on to the remaining files.
  if (!ok) std::fprintf(stderr, "demo-art: cannot write %s\n", file.c_str());
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: demo-art <folder>\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::error_code error;
  // An error from create_directories is ignored; it then shows up as failed writes.
  std::filesystem::create_directories(folder, error);
  bool ok = true;
  // ok &= keeps every file attempted. The exit code is 1 if any single write failed.
  for (const Art& art : kArts) {
    const std::string name = art.product;
    ok &= Write(folder / (name + "-icon.png"), 48, 48, art, false);
    ok &= Write(folder / (name + "-cover.png"), 180, 240, art, true);
    ok &= Write(folder / (name + "-background.png"), 320, 180, art, true);
  }
  return ok ? 0 : 1;
}
