// The update dialog's pictures: the program icon and the progress bar.
#include <cmath>

#include "tools/skin-art/art.h"

namespace skin_art {
namespace {

// A rounded square with a downward arrow into a tray.
void UpdateIcon(cairo_t* cr) {
  RoundRect(cr, 1, 1, 38, 38, 9);
  Gradient(cr, 1, 39, Hex(0x4F8EF7), Hex(0x2C62C9));
  cairo_fill(cr);
  Set(cr, Hex(0xFFFFFF));
  cairo_set_line_width(cr, 3.2);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_move_to(cr, 20, 9);
  cairo_line_to(cr, 20, 23);
  cairo_move_to(cr, 14, 18);
  cairo_line_to(cr, 20, 24);
  cairo_line_to(cr, 26, 18);
  cairo_stroke(cr);
  cairo_move_to(cr, 11, 25);
  cairo_line_to(cr, 11, 30);
  cairo_line_to(cr, 29, 30);
  cairo_line_to(cr, 29, 25);
  cairo_stroke(cr);
}

// Two 340 x 14 rows: the empty track above, the filled bar below.
void ProgressBar(cairo_t* cr) {
  RoundRect(cr, 0.5, 0.5, 339, 13, 6.5);
  Set(cr, Hex(0xE8ECF3));
  cairo_fill_preserve(cr);
  Set(cr, Hex(0xD3D9E3));
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  RoundRect(cr, 0.5, 14.5, 339, 13, 6.5);
  Gradient(cr, 14, 28, Hex(0x5B9BFF), Hex(0x2C62C9));
  cairo_fill(cr);
  Set(cr, Hex(0xFFFFFF, 0.25));
  RoundRect(cr, 3, 16, 334, 4, 2);
  cairo_fill(cr);
}

const ArtRegistration kUpdaterArt({
    {"update_icon.png", 40, 40, UpdateIcon},
    {"update_progress.png", 340, 28, ProgressBar},
});

}  // namespace
}  // namespace skin_art
