// The message box's pictures: kind icons, close button, primary and secondary buttons.
#include <cmath>

#include "tools/skin-art/art.h"

namespace skin_art {
namespace {

// A round badge with a soft ring, the message box's kind icon.
void Badge(cairo_t* cr, unsigned light, unsigned dark) {
  // Outer halo: a radius-19.5 circle centred in the 40 x 40 picture, filled with the light colour
  // at 22% opacity.
  cairo_arc(cr, 20, 20, 19.5, 0, 2 * M_PI);
  Set(cr, Hex(light, 0.22));
  cairo_fill(cr);
  cairo_arc(cr, 20, 20, 16, 0, 2 * M_PI);
  // The gradient runs from y 4 to y 36, which are the top and bottom of the radius-16 disc, so the
  // disc shades from light to dark over its own height.
  Gradient(cr, 4, 36, Hex(light), Hex(dark));
  cairo_fill(cr);
  // Leaves the source white with a 3.2-wide round pen, so each icon below only adds its sign's
  // path and strokes it after this call.
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  Set(cr, Hex(0xFFFFFF));
  cairo_set_line_width(cr, 3.2);
}

void ErrorIcon(cairo_t* cr) {
  Badge(cr, 0xFF5A4D, 0xD92F22);
  cairo_move_to(cr, 14, 14);
  cairo_line_to(cr, 26, 26);
  // A second move_to starts a separate piece of the path, so the two bars of the cross are not
  // joined.
  cairo_move_to(cr, 26, 14);
  cairo_line_to(cr, 14, 26);
  cairo_stroke(cr);
}

void CorrectIcon(cairo_t* cr) {
  Badge(cr, 0x66C250, 0x3E8E2C);
  cairo_move_to(cr, 12.5, 20.5);
  cairo_line_to(cr, 18, 26);
  cairo_line_to(cr, 28, 14.5);
  cairo_stroke(cr);
}

void WarningIcon(cairo_t* cr) {
  Badge(cr, 0xFFB347, 0xF08A00);
  cairo_move_to(cr, 20, 11.5);
  cairo_line_to(cr, 20, 22.5);
  cairo_stroke(cr);
  // The stroke above cleared the path, so this dot's arc starts without a line from the bar's end.
  cairo_arc(cr, 20, 28, 2.1, 0, 2 * M_PI);
  cairo_fill(cr);
}

// Three 24 x 24 states side by side: normal, hot, pushed.
void CloseButton(cairo_t* cr) {
  for (int state = 0; state < 3; ++state) {
    const double x = state * 24;
    if (state > 0) {
      RoundRect(cr, x + 1, 1, 22, 22, 4);
      // Hot gets a faint white square and pushed a solid red one; the normal state keeps a bare
      // cross at 78% opacity.
      Set(cr, state == 1 ? Hex(0xFFFFFF, 0.18) : Hex(0xE5484D));
      cairo_fill(cr);
    }
    Set(cr, Hex(0xFFFFFF, state == 0 ? 0.78 : 1.0));
    cairo_set_line_width(cr, 1.8);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_move_to(cr, x + 8, 8);
    cairo_line_to(cr, x + 16, 16);
    cairo_move_to(cr, x + 16, 8);
    cairo_line_to(cr, x + 8, 16);
    cairo_stroke(cr);
  }
}

// Three 70 x 30 states side by side; drawn with 4-pixel corners for nine-grid stretching.
void PrimaryButton(cairo_t* cr) {
  const Rgba tops[3] = {Hex(0x4C8DF6), Hex(0x6AA3FA), Hex(0x2F6FE0)};
  const Rgba bottoms[3] = {Hex(0x2F6FE8), Hex(0x4C8DF6), Hex(0x2159C4)};
  for (int state = 0; state < 3; ++state) {
    const double x = state * 70;
    // The half-pixel offset puts the one-pixel border on pixel centres, so a 69 x 29 outline fits
    // crisply inside each 70 x 30 cell.
    RoundRect(cr, x + 0.5, 0.5, 69, 29, 4);
    Gradient(cr, 0, 30, tops[state], bottoms[state]);
    // fill_preserve keeps the path so the border stroke that follows can reuse it.
    cairo_fill_preserve(cr);
    Set(cr, Hex(0x1D4FB8, 0.55));
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
  }
}

void SecondaryButton(cairo_t* cr) {
  const Rgba fills[3] = {Hex(0xFFFFFF), Hex(0xF2F6FC), Hex(0xE3E9F2)};
  const Rgba lines[3] = {Hex(0xC9D1DC), Hex(0x8FA3BF), Hex(0x8FA3BF)};
  for (int state = 0; state < 3; ++state) {
    const double x = state * 70;
    RoundRect(cr, x + 0.5, 0.5, 69, 29, 4);
    Set(cr, fills[state]);
    cairo_fill_preserve(cr);
    Set(cr, lines[state]);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
  }
}

const ArtRegistration kMsgboxArt({
    {"error.png", 40, 40, ErrorIcon},
    {"correct.png", 40, 40, CorrectIcon},
    {"warning.png", 40, 40, WarningIcon},
    {"msgbox_close.png", 72, 24, CloseButton},
    {"btn_primary.png", 210, 30, PrimaryButton},
    {"btn_secondary.png", 210, 30, SecondaryButton},
});

}  // namespace
}  // namespace skin_art
