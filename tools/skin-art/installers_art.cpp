// The game installers' pictures: caption band, minimize button, picture frame, progress bar.
#include <cmath>

#include "tools/skin-art/art.h"

namespace skin_art {
namespace {

// The band is shaded from left to right, which the top-to-bottom Gradient helper cannot do, so it
// builds its own linear pattern.
void Caption(cairo_t* cr) {
  cairo_rectangle(cr, 0, 0, 440, 40);
  cairo_pattern_t* band = cairo_pattern_create_linear(0, 0, 440, 0);
  cairo_pattern_add_color_stop_rgb(band, 0, 0x1B / 255.0, 0x26 / 255.0, 0x40 / 255.0);
  cairo_pattern_add_color_stop_rgb(band, 1, 0x2C / 255.0, 0x3E / 255.0, 0x6B / 255.0);
  cairo_set_source(cr, band);
  cairo_fill(cr);
  cairo_pattern_destroy(band);
  // Faint diagonal stripes on the right, and an accent line below.
  Set(cr, Hex(0xFFFFFF, 0.05));
  cairo_set_line_width(cr, 6);
  // Stripes start at x 240, 258 and so on up to 474; each leans 40 px to the right, and the parts
  // past the 440 edge fall outside the picture.
  for (double x = 240; x < 480; x += 18) {
    cairo_move_to(cr, x, 40);
    cairo_line_to(cr, x + 40, 0);
  }
  // One stroke draws every stripe, since the path gathers all the segments first.
  cairo_stroke(cr);
  cairo_rectangle(cr, 0, 38, 440, 2);
  Set(cr, Hex(0x3B82F6));
  cairo_fill(cr);
}

// Three 24 x 24 states side by side: normal, hot, pushed.
void MinButton(cairo_t* cr) {
  // State 0 draws only the dimmed bar; hot and pushed add a white plate at 0.18 and 0.30 alpha, in
  // a 72 x 24 picture.
  for (int state = 0; state < 3; ++state) {
    const double x = state * 24;
    if (state > 0) {
      RoundRect(cr, x + 1, 1, 22, 22, 4);
      Set(cr, Hex(0xFFFFFF, state == 1 ? 0.18 : 0.30));
      cairo_fill(cr);
    }
    Set(cr, Hex(0xFFFFFF, state == 0 ? 0.78 : 1.0));
    cairo_set_line_width(cr, 1.8);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_move_to(cr, x + 7.5, 16);
    cairo_line_to(cr, x + 16.5, 16);
    cairo_stroke(cr);
  }
}

void Frame(cairo_t* cr) {
  // The half-pixel offset keeps the 1-pixel border sharp inside the 96 x 96 picture.
  RoundRect(cr, 0.5, 0.5, 95, 95, 8);
  Gradient(cr, 0, 96, Hex(0xF4F7FC), Hex(0xE3E9F3));
  cairo_fill_preserve(cr);
  Set(cr, Hex(0xC5CEDC));
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
}

void BarBack(cairo_t* cr) {
  // The radius 6.5 is half the 13-pixel height, so the ends are fully round.
  RoundRect(cr, 0.5, 0.5, 39, 13, 6.5);
  Set(cr, Hex(0xE6EBF2));
  cairo_fill_preserve(cr);
  Set(cr, Hex(0xD2D9E4));
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
}

void BarFore(cairo_t* cr) {
  RoundRect(cr, 0, 0, 40, 14, 7);
  Gradient(cr, 0, 14, Hex(0x6AA3FA), Hex(0x2F6FE0));
  cairo_fill(cr);
  // A thin translucent highlight across the top of the fill.
  RoundRect(cr, 2, 1.5, 36, 4, 2);
  Set(cr, Hex(0xFFFFFF, 0.28));
  cairo_fill(cr);
}

const ArtRegistration kInstallersArt({
    {"installer_caption.png", 440, 40, Caption},
    {"installer_min.png", 72, 24, MinButton},
    {"installer_frame.png", 96, 96, Frame},
    {"installer_bar_back.png", 40, 14, BarBack},
    {"installer_bar_fore.png", 40, 14, BarFore},
});

}  // namespace
}  // namespace skin_art
