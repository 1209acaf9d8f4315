// The account windows' pictures: login and register edits, the loading spinner, the
// nickname edit and its shadow, the message icons, the VIP marks and the level bar.
#include <cmath>
#include <string>

#include "tools/skin-art/art.h"

namespace skin_art {
namespace {

// A 260 x 36 edit frame with a small glyph at the left: 0 person, 1 lock, 2 none.
void EditFrame(cairo_t* cr, unsigned line, int glyph) {
  // The half-pixel offset puts the 1-pixel stroke on pixel centres, so the 259 x 35 outline lands
  // sharp inside the 260 x 36 picture.
  RoundRect(cr, 0.5, 0.5, 259, 35, 4);
  Set(cr, Hex(0xFFFFFF));
  cairo_fill_preserve(cr);
  Set(cr, Hex(line));
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  Set(cr, Hex(0x9AA6B8));
  cairo_set_line_width(cr, 1.6);
  // Glyph 2, or any value other than 0 and 1, draws no glyph.
  if (glyph == 0) {
    // A head circle over the upper half-circle of the shoulders, both centred at x 18.
    cairo_arc(cr, 18, 14, 4.5, 0, 2 * M_PI);
    cairo_stroke(cr);
    cairo_arc(cr, 18, 27, 8, M_PI, 2 * M_PI);
    cairo_stroke(cr);
  } else if (glyph == 1) {
    // The lock body, then its shackle as a half-circle on the body's top edge.
    RoundRect(cr, 11, 16, 14, 11, 2);
    cairo_stroke(cr);
    cairo_arc(cr, 18, 16, 4.5, M_PI, 2 * M_PI);
    cairo_stroke(cr);
  }
}

// Ten dots of radius 7 on a ring of radius 36 around the centre of the 120 x 120 picture. Each
// frame turns every dot back by 36 degrees, while each dot's alpha depends only on i, so the
// bright end moves from frame to frame.
void Spinner(cairo_t* cr, int frame) {
  const double cx = 60, cy = 60;
  for (int i = 0; i < 10; ++i) {
    const double angle = (i - frame) * 2 * M_PI / 10 - M_PI / 2;
    // (i + 10) % 10 is just i for 0 to 9, so dot 0 has alpha 0.15 and dot 9 has 0.15 + 0.85 = 1.0.
    const double alpha = 0.15 + 0.85 * ((i + 10) % 10) / 9.0;
    cairo_arc(cr, cx + 36 * std::cos(angle), cy + 36 * std::sin(angle), 7, 0, 2 * M_PI);
    Set(cr, Hex(0x3B82F6, alpha));
    cairo_fill(cr);
  }
}

// Three 260 x 40 rows: normal, filled, error.
void NickEdit(cairo_t* cr, unsigned first_line) {
  // Only the first row's border comes from the caller; the filled and error borders are fixed.
  const unsigned lines[3] = {first_line, 0x8FA3BF, 0xF04133};
  for (int row = 0; row < 3; ++row) {
    // Rows at y 0, 40 and 80 fill the 120-pixel height.
    RoundRect(cr, 0.5, row * 40 + 0.5, 259, 39, 4);
    Set(cr, Hex(0xFFFFFF));
    cairo_fill_preserve(cr);
    Set(cr, Hex(lines[row]));
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
  }
}

// A soft frame around a 2 x 2 hole of the window, drawn for nine-grid stretching.
void Shadow(cairo_t* cr) {
  // Twelve nested rounded rectangles, each inset one pixel more, with alpha rising by 0.018 per
  // layer. The outer pixel gets only layer 0, at 0.018, while the centre is covered by all twelve,
  // so the shade darkens inward. The innermost is 42 x 42 with radius 6.5.
  for (int i = 0; i < 12; ++i) {
    RoundRect(cr, i, i, 64 - 2 * i, 64 - 2 * i, 12 - i / 2.0);
    Set(cr, Hex(0x000000, 0.018 * (i + 1)));
    cairo_fill(cr);
  }
}

// A round badge: an envelope for the system, a speech bubble for customer service.
void Badge(cairo_t* cr, unsigned colour, bool service) {
  cairo_arc(cr, 16, 16, 15, 0, 2 * M_PI);
  // The fill runs from y 1 to 31, from the full colour to the same colour at 0.8 alpha.
  Gradient(cr, 1, 31, Hex(colour), Hex(colour, 0.8));
  cairo_fill(cr);
  Set(cr, Hex(0xFFFFFF));
  cairo_set_line_width(cr, 1.6);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  if (service) {
    RoundRect(cr, 8, 9, 16, 11, 3);
    cairo_fill(cr);
    cairo_move_to(cr, 11, 19);
    cairo_line_to(cr, 10, 24);
    cairo_line_to(cr, 15, 19);
    cairo_fill(cr);
  } else {
    // The envelope outline, then its flap as a V meeting at (16,17).
    cairo_rectangle(cr, 8.5, 10.5, 15, 11);
    cairo_stroke(cr);
    cairo_move_to(cr, 8.5, 10.5);
    cairo_line_to(cr, 16, 17);
    cairo_line_to(cr, 23.5, 10.5);
    cairo_stroke(cr);
  }
}

void GradeBar(cairo_t* cr) {
  RoundRect(cr, 0, 0, 276, 14, 7);
  Gradient(cr, 0, 14, Hex(0x6AA3FA), Hex(0x2F6FE8));
  cairo_fill(cr);
}

// A 16 x 16 check box in two states side by side: clear, ticked.
void CheckBox(cairo_t* cr) {
  // State 0 at x 0 and state 1 at x 16 make up the 32 x 16 picture.
  for (int state = 0; state < 2; ++state) {
    const double x = state * 16;
    RoundRect(cr, x + 1.5, 1.5, 13, 13, 2);
    Set(cr, state == 1 ? Hex(0x3B82F6) : Hex(0xFFFFFF));
    cairo_fill_preserve(cr);
    Set(cr, state == 1 ? Hex(0x2F6FE0) : Hex(0xA7B2C3));
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    if (state == 1) {
      Set(cr, Hex(0xFFFFFF));
      cairo_set_line_width(cr, 1.8);
      cairo_move_to(cr, x + 4.5, 8);
      cairo_line_to(cr, x + 7, 10.5);
      cairo_line_to(cr, x + 11.5, 5.5);
      cairo_stroke(cr);
    }
  }
}

void SmallMark(cairo_t* cr, unsigned colour, bool tick) {
  cairo_arc(cr, 8, 8, 7.5, 0, 2 * M_PI);
  Set(cr, Hex(colour));
  cairo_fill(cr);
  Set(cr, Hex(0xFFFFFF));
  cairo_set_line_width(cr, 1.8);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  // tick draws a check mark; otherwise a vertical stroke with a short dot below it.
  if (tick) {
    cairo_move_to(cr, 4.5, 8.5);
    cairo_line_to(cr, 7, 11);
    cairo_line_to(cr, 11.5, 5.5);
  } else {
    cairo_move_to(cr, 8, 4);
    cairo_line_to(cr, 8, 9);
    cairo_move_to(cr, 8, 11.5);
    cairo_line_to(cr, 8, 12);
  }
  cairo_stroke(cr);
}

std::vector<Picture> LoadingFrames() {
  // The names are static because Picture keeps only a const char*; strings local to this call
  // would leave the pointers dangling after it returns.
  static std::string names[10];
  std::vector<Picture> frames;
  for (int i = 0; i < 10; ++i) {
    // The number is padded to two digits: i 0 gives loading_01.png, and i 9 gives loading_10.png.
    names[i] = "LoginFrame/loading/loading_" + std::string(i < 9 ? "0" : "") +
               std::to_string(i + 1) + ".png";
    // i is captured by value, so each frame draws its own spinner position.
    frames.push_back({names[i].c_str(), 120, 120, [i](cairo_t* cr) { Spinner(cr, i); }});
  }
  return frames;
}

std::vector<Picture> AccountPictures() {
  std::vector<Picture> pictures = {
      {"LoginFrame/usernamenor.png", 260, 36, [](cairo_t* cr) { EditFrame(cr, 0xC9D1DC, 0); }},
      {"LoginFrame/usernamekill.png", 260, 36, [](cairo_t* cr) { EditFrame(cr, 0x8FA3BF, 0); }},
      {"LoginFrame/passwordnor.png", 260, 36, [](cairo_t* cr) { EditFrame(cr, 0xC9D1DC, 1); }},
      {"LoginFrame/passwordkill.png", 260, 36, [](cairo_t* cr) { EditFrame(cr, 0x8FA3BF, 1); }},
      {"LoginFrame/normaledit.png", 260, 36, [](cairo_t* cr) { EditFrame(cr, 0xC9D1DC, 2); }},
      {"LoginFrame/erroredit.png", 260, 36, [](cairo_t* cr) { EditFrame(cr, 0xF04133, 2); }},
      {"LoginFrame/checkbox.png", 32, 16, CheckBox},
      {"LoginFrame/error_ico.png", 16, 16, [](cairo_t* cr) { SmallMark(cr, 0xF04133, false); }},
      {"LoginFrame/correct_ico.png", 16, 16, [](cairo_t* cr) { SmallMark(cr, 0x51A33C, true); }},
      {"editinputnick.png", 260, 120, [](cairo_t* cr) { NickEdit(cr, 0xC9D1DC); }},
      {"editinputmid.png", 260, 120, [](cairo_t* cr) { NickEdit(cr, 0x8FA3BF); }},
      {"bk_shadow.png", 64, 64, Shadow},
      {"MessageWnd/xt_ico.png", 32, 32, [](cairo_t* cr) { Badge(cr, 0x3B82F6, false); }},
      {"MessageWnd/kf_ico.png", 32, 32, [](cairo_t* cr) { Badge(cr, 0xF08A00, true); }},
      {"MessageWnd/checkbox.png", 32, 16, CheckBox},
      {"gradeprogress.png", 276, 14, GradeBar},
  };
  for (auto& frame : LoadingFrames()) pictures.push_back(std::move(frame));
  return pictures;
}

// Built during static initialisation, this hands the account pictures to the shared list.
const ArtRegistration kAccountArt(AccountPictures());

}  // namespace
}  // namespace skin_art
