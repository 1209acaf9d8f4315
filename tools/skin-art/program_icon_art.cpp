// The program icon that every top-level window carries on screen: the brand mark (a rounded
// square in blue to violet with a white play sign) at the size window managers ask for.
#include "tools/skin-art/art.h"

namespace skin_art {
namespace {

void ProgramIcon(cairo_t* cr) {
  constexpr double kSize = 64;
  RoundRect(cr, 2, 2, kSize - 4, kSize - 4, 16);
  cairo_pattern_t* fill = cairo_pattern_create_linear(0, 0, kSize, kSize);
  cairo_pattern_add_color_stop_rgb(fill, 0, 0.36, 0.62, 1.0);
  cairo_pattern_add_color_stop_rgb(fill, 1, 0.49, 0.23, 0.93);
  cairo_set_source(cr, fill);
  cairo_fill(cr);
  cairo_pattern_destroy(fill);
  Set(cr, Hex(0xFFFFFF));
  cairo_move_to(cr, 25, 19);
  cairo_line_to(cr, 46, 32);
  cairo_line_to(cr, 25, 45);
  cairo_close_path(cr);
  cairo_fill(cr);
}

const ArtRegistration kProgramIconArt({{"program_icon.png", 64, 64, ProgramIcon}});

}  // namespace
}  // namespace skin_art
