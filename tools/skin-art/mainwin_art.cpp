// The main window's pictures: header and page backgrounds, tab marks, window and header
// buttons, bottom-bar icons, the loading animation, the menu icons and the About window.
#include <cmath>
#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "tools/skin-art/art.h"

namespace skin_art {
namespace {

// kAccent and kAccentLight are built by calling Hex during static initialisation.
constexpr double kPi = M_PI;
const Rgba kAccent = Hex(0x3B82F6);
const Rgba kAccentLight = Hex(0x7FB2FF);

// Adds a segment to the current path without stroking it, so callers can gather several lines and
// stroke once.
void Line(cairo_t* cr, double x0, double y0, double x1, double y1) {
  cairo_move_to(cr, x0, y0);
  cairo_line_to(cr, x1, y1);
}

// The rounded caps and joins stay set on the context for every later stroke, until they are
// changed.
void Round(cairo_t* cr) {
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
}

// A soft radial glow.
void Glow(cairo_t* cr, double x, double y, double r, Rgba c) {
  // A radial pattern fades from c at the centre to fully transparent at radius r; only the circle
  // of radius r is filled.
  cairo_pattern_t* p = cairo_pattern_create_radial(x, y, 0, x, y, r);
  cairo_pattern_add_color_stop_rgba(p, 0, c.r, c.g, c.b, c.a);
  cairo_pattern_add_color_stop_rgba(p, 1, c.r, c.g, c.b, 0);
  cairo_set_source(cr, p);
  cairo_arc(cr, x, y, r, 0, 2 * kPi);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
}

// A 1100 x 100 band: a top-to-bottom gradient, a glow near the top left in the caller's colour, a
// second fixed glow centred below the picture at (900,120) so only its top shows, and a 1-pixel
// line at y 99.
void Header(cairo_t* cr, unsigned glow) {
  cairo_rectangle(cr, 0, 0, 1100, 100);
  Gradient(cr, 0, 100, Hex(0x1A2438), Hex(0x121A29));
  cairo_fill(cr);
  Glow(cr, 180, 10, 260, Hex(glow, 0.22));
  Glow(cr, 900, 120, 300, Hex(0x7C3AED, 0.10));
  cairo_rectangle(cr, 0, 99, 1100, 1);
  Set(cr, Hex(0x2A3550));
  cairo_fill(cr);
}

// The main header and the shop header differ only in their glow colour.
void HeaderTop(cairo_t* cr) { Header(cr, 0x3B82F6); }
void ShopTop(cairo_t* cr) { Header(cr, 0xF59E0B); }

void Middle(cairo_t* cr) {
  cairo_rectangle(cr, 0, 0, 1100, 556);
  Gradient(cr, 0, 556, Hex(0x131A26), Hex(0x0F141D));
  cairo_fill(cr);
  // A faint dot grid.
  Set(cr, Hex(0xFFFFFF, 0.025));
  // Dots every 28 px from 14: 39 columns (x 14 to 1078) by 20 rows (y 14 to 546), 780 dots in all,
  // each filled on its own.
  for (int y = 14; y < 556; y += 28)
    for (int x = 14; x < 1100; x += 28) {
      cairo_arc(cr, x, y, 1, 0, 2 * kPi);
      cairo_fill(cr);
    }
}

void BottomBar(cairo_t* cr) {
  cairo_rectangle(cr, 0, 0, 1100, 44);
  Gradient(cr, 0, 44, Hex(0x161D2A), Hex(0x121823));
  cairo_fill(cr);
  cairo_rectangle(cr, 0, 0, 1100, 1);
  Set(cr, Hex(0x263149));
  cairo_fill(cr);
}

// The product's mark: a rounded square with a play triangle and an orbit.
void Mark(cairo_t* cr, double size) {
  // The mark is drawn in a 26-unit square and scaled to fit: size 26 gives s = 1, and size 64
  // gives about 2.46. save and restore keep the scale from leaking into later drawing.
  const double s = size / 26.0;
  cairo_save(cr);
  cairo_scale(cr, s, s);
  RoundRect(cr, 1, 1, 24, 24, 7);
  // The pattern is made in the scaled space, so it runs corner to corner at any size.
  cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 26, 26);
  cairo_pattern_add_color_stop_rgb(p, 0, 0.36, 0.62, 1.0);
  cairo_pattern_add_color_stop_rgb(p, 1, 0.49, 0.23, 0.93);
  cairo_set_source(cr, p);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
  Set(cr, Hex(0xFFFFFF));
  cairo_move_to(cr, 10.5, 8);
  cairo_line_to(cr, 18.5, 13);
  cairo_line_to(cr, 10.5, 18);
  cairo_close_path(cr);
  cairo_fill(cr);
  cairo_restore(cr);
}

void Logo(cairo_t* cr) { Mark(cr, 26); }

// A glow and a 36 x 4 accent bar at y 47, near the bottom of the 96 x 52 tab picture.
void TabSelected(cairo_t* cr) {
  Glow(cr, 48, 54, 40, Hex(0x3B82F6, 0.28));
  RoundRect(cr, 30, 47, 36, 4, 2);
  Gradient(cr, 47, 51, kAccentLight, kAccent);
  cairo_fill(cr);
}

// Only a narrower, fainter bar, with no glow.
void TabHot(cairo_t* cr) {
  RoundRect(cr, 38, 48, 20, 3, 1.5);
  Set(cr, Hex(0x7FB2FF, 0.45));
  cairo_fill(cr);
}

// Three 28 x 28 states side by side, the glyph drawn by `glyph` at x.
template <class Glyph>
void WindowButton(cairo_t* cr, Glyph glyph, unsigned pushed) {
  // States sit at x 0, 28 and 56 in the 84-pixel-wide picture. State 1 gets a faint white plate,
  // and state 2 gets the caller's pushed colour at 0.9 alpha.
  for (int state = 0; state < 3; ++state) {
    const double x = state * 28;
    if (state > 0) {
      RoundRect(cr, x + 2, 2, 24, 24, 6);
      Set(cr, state == 1 ? Hex(0xFFFFFF, 0.10) : Hex(pushed, 0.9));
      cairo_fill(cr);
    }
    Set(cr, Hex(0xFFFFFF, state == 0 ? 0.72 : 1.0));
    cairo_set_line_width(cr, 1.6);
    Round(cr);
    // The glyph draws at the current colour and line settings and must stroke its own path.
    glyph(cr, x);
  }
}

void CloseButton(cairo_t* cr) {
  WindowButton(cr, [](cairo_t* c, double x) {
    Line(c, x + 9.5, 9.5, x + 18.5, 18.5);
    Line(c, x + 18.5, 9.5, x + 9.5, 18.5);
    cairo_stroke(c);
  }, 0xE5484D);
}

// The minimize and option buttons share the same pushed plate colour; only close has its own.
void MinButton(cairo_t* cr) {
  WindowButton(cr, [](cairo_t* c, double x) {
    Line(c, x + 9, 14.5, x + 19, 14.5);
    cairo_stroke(c);
  }, 0x2A3550);
}

void OptionButton(cairo_t* cr) {
  WindowButton(cr, [](cairo_t* c, double x) {
    for (double y : {9.5, 14.0, 18.5}) Line(c, x + 9, y, x + 19, y);
    cairo_stroke(c);
  }, 0x2A3550);
}

// 24 x 72: normal, hot and pushed stacked; `restore` draws two overlapping squares.
void MaxPicture(cairo_t* cr, bool restore) {
  // Unlike WindowButton, the states stack downward at y 0, 24 and 48.
  for (int state = 0; state < 3; ++state) {
    const double y = state * 24;
    if (state > 0) {
      RoundRect(cr, 1, y + 1, 22, 22, 5);
      Set(cr, state == 1 ? Hex(0xFFFFFF, 0.10) : Hex(0x2A3550, 0.9));
      cairo_fill(cr);
    }
    Set(cr, Hex(0xFFFFFF, state == 0 ? 0.72 : 1.0));
    cairo_set_line_width(cr, 1.4);
    // The restore glyph draws a front square plus the top-right corner of a square behind it.
    if (restore) {
      cairo_rectangle(cr, 7.5, y + 9.5, 8, 8);
      cairo_stroke(cr);
      cairo_move_to(cr, 9.5, y + 7.5);
      cairo_line_to(cr, 17.5, y + 7.5);
      cairo_line_to(cr, 17.5, y + 15.5);
      cairo_stroke(cr);
    } else {
      cairo_rectangle(cr, 7.5, y + 7.5, 9, 9);
      cairo_stroke(cr);
    }
  }
}

void Max1(cairo_t* cr) { MaxPicture(cr, false); }
void Max2(cairo_t* cr) { MaxPicture(cr, true); }

// 78 x 52: back arrows on the first row, forward on the second; normal, hot, disabled.
void Arrows(cairo_t* cr) {
  // Six cells of 26 x 26: two rows, each with normal, hot and disabled.
  for (int row = 0; row < 2; ++row)
    for (int state = 0; state < 3; ++state) {
      const double x = state * 26;
      const double y = row * 26;
      cairo_arc(cr, x + 13, y + 13, 12, 0, 2 * kPi);
      // Hot gets the accent fill; disabled is fainter than normal.
      Set(cr, state == 1 ? Hex(0x3B82F6, 0.35) : Hex(0xFFFFFF, state == 2 ? 0.03 : 0.07));
      cairo_fill(cr);
      Set(cr, Hex(0xFFFFFF, state == 2 ? 0.25 : 0.85));
      cairo_set_line_width(cr, 1.8);
      Round(cr);
      // d is 1 on the back row, which puts the chevron's tip at the left; -1 mirrors it for
      // forward.
      const double d = row == 0 ? 1 : -1;
      cairo_move_to(cr, x + 13 + 2.5 * d, y + 8.5);
      cairo_line_to(cr, x + 13 - 2.5 * d, y + 13);
      cairo_line_to(cr, x + 13 + 2.5 * d, y + 17.5);
      cairo_stroke(cr);
    }
}

void SearchBox(cairo_t* cr) {
  // The radius 14.5 is half the 29-pixel height, so the box has fully round ends.
  RoundRect(cr, 0.5, 0.5, 319, 29, 14.5);
  Set(cr, Hex(0x0E1420, 0.9));
  cairo_fill_preserve(cr);
  Set(cr, Hex(0x2E3A55));
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
}

void SearchIcon(cairo_t* cr) {
  // Normal at x 0 and the brighter hot state at x 26.
  for (int state = 0; state < 2; ++state) {
    const double x = state * 26;
    Set(cr, state == 0 ? Hex(0x9AA8C0) : Hex(0xFFFFFF));
    cairo_set_line_width(cr, 1.8);
    Round(cr);
    cairo_arc(cr, x + 11.5, 11.5, 5.5, 0, 2 * kPi);
    cairo_stroke(cr);
    Line(cr, x + 15.5, 15.5, x + 20, 20);
    cairo_stroke(cr);
  }
}

// A default face: two states of 28 x 28.
void FaceDefault(cairo_t* cr) {
  for (int state = 0; state < 2; ++state) {
    const double x = state * 28;
    cairo_arc(cr, x + 14, 14, 13.5, 0, 2 * kPi);
    // The gradient spans the face from y 0 to 28, and state 1 uses its own colour pair.
    Gradient(cr, 0, 28, Hex(state ? 0x4B5D80 : 0x3A4863), Hex(state ? 0x34435F : 0x27324A));
    cairo_fill(cr);
    Set(cr, Hex(0xC8D3E6, 0.9));
    cairo_arc(cr, x + 14, 11.5, 4.5, 0, 2 * kPi);
    cairo_fill(cr);
    // The body circle at (14,25) is clipped to the face, so its lower part does not spill outside
    // it.
    cairo_save(cr);
    cairo_arc(cr, x + 14, 14, 13, 0, 2 * kPi);
    cairo_clip(cr);
    cairo_arc(cr, x + 14, 25, 8.5, 0, 2 * kPi);
    cairo_fill(cr);
    cairo_restore(cr);
    cairo_arc(cr, x + 14, 14, 13.5, 0, 2 * kPi);
    // The hot state gets an accent ring.
    Set(cr, state ? kAccent : Hex(0x4A5878));
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
  }
}

// Three 44 x 24 pill buttons.
void PillButton(cairo_t* cr) {
  const Rgba tops[3] = {Hex(0x4C8DF6), Hex(0x6AA3FA), Hex(0x2F6FE0)};
  const Rgba bottoms[3] = {Hex(0x2F6FE8), Hex(0x4C8DF6), Hex(0x2159C4)};
  for (int state = 0; state < 3; ++state) {
    // Each state sits in its own 44-pixel cell; the radius 11.5 is half the 23-pixel height.
    RoundRect(cr, state * 44 + 0.5, 0.5, 43, 23, 11.5);
    Gradient(cr, 0, 24, tops[state], bottoms[state]);
    cairo_fill(cr);
  }
}

void GhostButton(cairo_t* cr) {
  for (int state = 0; state < 2; ++state) {
    RoundRect(cr, state * 44 + 0.5, 0.5, 43, 23, 11.5);
    Set(cr, Hex(0xFFFFFF, state ? 0.12 : 0.04));
    cairo_fill_preserve(cr);
    Set(cr, Hex(0x7FB2FF, state ? 0.8 : 0.35));
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
  }
}

// Three 176 x 40 call-to-action states.
void PlayButton(cairo_t* cr) {
  const Rgba lefts[3] = {Hex(0x22C55E), Hex(0x34D399), Hex(0x16A34A)};
  const Rgba rights[3] = {Hex(0x16A34A), Hex(0x22C55E), Hex(0x15803D)};
  for (int state = 0; state < 3; ++state) {
    const double x = state * 176;
    RoundRect(cr, x + 0.5, 0.5, 175, 39, 12);
    // The diagonal pattern is offset by x, so each 176-pixel cell gets the full sweep from its own
    // corner; three cells make up the 528-wide picture.
    cairo_pattern_t* p = cairo_pattern_create_linear(x, 0, x + 176, 40);
    cairo_pattern_add_color_stop_rgb(p, 0, lefts[state].r, lefts[state].g, lefts[state].b);
    cairo_pattern_add_color_stop_rgb(p, 1, rights[state].r, rights[state].g, rights[state].b);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
  }
}

void LevelBadge(cairo_t* cr) {
  RoundRect(cr, 0.5, 0.5, 31, 17, 6);
  Set(cr, Hex(0xFFD27A, 0.14));
  cairo_fill_preserve(cr);
  Set(cr, Hex(0xFFD27A, 0.6));
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
}

// A seven-point crown outline within the 18 x 18 picture; Vip and NoVip differ only in fill.
void Crown(cairo_t* cr, Rgba fill) {
  cairo_move_to(cr, 2, 14);
  cairo_line_to(cr, 3, 5);
  cairo_line_to(cr, 6.5, 9);
  cairo_line_to(cr, 9, 3);
  cairo_line_to(cr, 11.5, 9);
  cairo_line_to(cr, 15, 5);
  cairo_line_to(cr, 16, 14);
  cairo_close_path(cr);
  Set(cr, fill);
  cairo_fill(cr);
}

void Vip(cairo_t* cr) { Crown(cr, Hex(0xFFC53D)); }
void NoVip(cairo_t* cr) { Crown(cr, Hex(0x5A6780)); }

void MessageIcon(cairo_t* cr) {
  // Normal at x 0 and the brighter hot state at x 24, in a 48 x 24 picture.
  for (int state = 0; state < 2; ++state) {
    const double x = state * 24;
    Set(cr, state ? Hex(0xFFFFFF) : Hex(0x9AA8C0));
    cairo_set_line_width(cr, 1.5);
    Round(cr);
    RoundRect(cr, x + 4.5, 6.5, 15, 11, 2);
    cairo_stroke(cr);
    cairo_move_to(cr, x + 5, 7.5);
    cairo_line_to(cr, x + 12, 12.5);
    cairo_line_to(cr, x + 19, 7.5);
    cairo_stroke(cr);
  }
}

void RedDot(cairo_t* cr) {
  cairo_arc(cr, 4, 4, 3.5, 0, 2 * kPi);
  Set(cr, Hex(0xEF4444));
  cairo_fill(cr);
}

void Badge(cairo_t* cr) {
  // The radius 7.5 is half the 15-pixel height, so the badge is a pill.
  RoundRect(cr, 0.5, 0.5, 19, 15, 7.5);
  Set(cr, Hex(0xEF4444));
  cairo_fill(cr);
}

// Bottom-bar buttons: a hover plate of the button's width and an icon at the left.
template <class Glyph>
void BarButton(cairo_t* cr, double width, Glyph glyph) {
  // State 0 sits at x 0 and state 1 at x width, so the picture is twice the width: 112 gives the
  // 224-pixel download.png.
  for (int state = 0; state < 2; ++state) {
    const double x = state * width;
    if (state == 1) {
      RoundRect(cr, x + 0.5, 0.5, width - 1, 27, 6);
      Set(cr, Hex(0xFFFFFF, 0.07));
      cairo_fill(cr);
    }
    Set(cr, state ? Hex(0xFFFFFF) : Hex(0x9AA8C0));
    cairo_set_line_width(cr, 1.5);
    Round(cr);
    // The glyph draws relative to x, so the same icon sits at the left of each state.
    glyph(cr, x);
  }
}

void DownloadIcon(cairo_t* cr) {
  BarButton(cr, 112, [](cairo_t* c, double x) {
    Line(c, x + 14, 7, x + 14, 17);
    cairo_move_to(c, x + 10, 13.5);
    cairo_line_to(c, x + 14, 17.5);
    cairo_line_to(c, x + 18, 13.5);
    Line(c, x + 8, 21, x + 20, 21);
    cairo_stroke(c);
  });
}

void FeedbackIcon(cairo_t* cr) {
  BarButton(cr, 64, [](cairo_t* c, double x) {
    RoundRect(c, x + 4.5, 8.5, 13, 10, 2.5);
    cairo_stroke(c);
    cairo_move_to(c, x + 8, 18.5);
    cairo_line_to(c, x + 7, 22);
    cairo_line_to(c, x + 11.5, 18.5);
    cairo_stroke(c);
  });
}

void SettingsIcon(cairo_t* cr) {
  BarButton(cr, 52, [](cairo_t* c, double x) {
    // Eight teeth at 45-degree steps, from radius 5.5 to 7.5 around (x + 11, 14), then a ring of
    // radius 4.
    for (int i = 0; i < 8; ++i) {
      const double a = i * kPi / 4;
      Line(c, x + 11 + 5.5 * std::cos(a), 14 + 5.5 * std::sin(a), x + 11 + 7.5 * std::cos(a), 14 + 7.5 * std::sin(a));
    }
    cairo_stroke(c);
    cairo_arc(c, x + 11, 14, 4, 0, 2 * kPi);
    cairo_stroke(c);
  });
}

void SloganIcon(cairo_t* cr) {
  Set(cr, Hex(0xFFB347));
  cairo_move_to(cr, 2, 6);
  cairo_line_to(cr, 6, 6);
  cairo_line_to(cr, 12, 2);
  cairo_line_to(cr, 12, 14);
  cairo_line_to(cr, 6, 10);
  cairo_line_to(cr, 2, 10);
  cairo_close_path(cr);
  cairo_fill(cr);
}

void ListTab(cairo_t* cr) {
  RoundRect(cr, 0.5, 0.5, 63, 31, 6);
  Set(cr, Hex(0x3B82F6, 0.22));
  cairo_fill_preserve(cr);
  Set(cr, Hex(0x3B82F6, 0.6));
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
}

void NoGame(cairo_t* cr) {
  Glow(cr, 80, 60, 70, Hex(0x3B82F6, 0.18));
  // A game pad.
  RoundRect(cr, 30, 38, 100, 52, 24);
  Gradient(cr, 38, 90, Hex(0x3A4863), Hex(0x27324A));
  cairo_fill(cr);
  Set(cr, Hex(0xC8D3E6, 0.85));
  cairo_set_line_width(cr, 4);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  Line(cr, 52, 64, 68, 64);
  Line(cr, 60, 56, 60, 72);
  cairo_stroke(cr);
  // Two face buttons, each with its own position and colour.
  for (const auto& [x, y, c] : {std::tuple{100.0, 58.0, 0x22C55Eu}, std::tuple{110.0, 68.0, 0x3B82F6u}}) {
    cairo_arc(cr, x, y, 4.5, 0, 2 * kPi);
    Set(cr, Hex(c));
    cairo_fill(cr);
  }
}

// Twelve frames of a ring of twelve dots, the bright dot one step further on each frame.
void LoadingFrame(cairo_t* cr, int frame) {
  // A 400 x 280 picture with a ring of radius 26 around (200,120).
  const double cx = 200, cy = 120;
  for (int i = 0; i < 12; ++i) {
    // Dot 0 is at the top, since the angles start at minus a quarter turn, and the dots go
    // clockwise in 30-degree steps.
    const double a = i * kPi / 6 - kPi / 2;
    // age counts how many steps dot i is behind the bright dot. At frame 3, dot 3 has age 0
    // (radius 4.2, alpha 1.0), and dot 2 has age 1 (radius 4.02, alpha about 0.91). Dot 4 has age
    // 11 (radius 2.22, alpha held at the 0.12 floor).
    const int age = (frame - i + 12) % 12;
    cairo_arc(cr, cx + 26 * std::cos(a), cy + 26 * std::sin(a), 4.2 - age * 0.18, 0, 2 * kPi);
    Set(cr, Rgba{0.50, 0.70, 1.0, std::max(0.12, 1.0 - age / 11.0)});
    cairo_fill(cr);
  }
}

// Menu icons: a 12 x 12 glyph at (0,0); the settings icon also has an 18 x 16 hot glyph at
// (0,20).
void GearGlyph(cairo_t* cr, double x, double y, double r, Rgba c) {
  Set(cr, c);
  // The line width grows with the radius: 5.5 gives about 1.4, and 7.5 gives about 1.9.
  cairo_set_line_width(cr, r / 4);
  for (int i = 0; i < 8; ++i) {
    const double a = i * kPi / 4;
    Line(cr, x + r * 0.62 * std::cos(a), y + r * 0.62 * std::sin(a), x + r * std::cos(a), y + r * std::sin(a));
  }
  cairo_stroke(cr);
  cairo_arc(cr, x, y, r * 0.45, 0, 2 * kPi);
  cairo_stroke(cr);
}

void BasicSetup(cairo_t* cr) {
  // The normal glyph at (6,6) with radius 5.5, then the larger hot glyph at (9,28) with radius
  // 7.5, in the 18 x 36 picture.
  GearGlyph(cr, 6, 6, 5.5, Hex(0x5A6780));
  GearGlyph(cr, 9, 28, 7.5, Hex(0x1F5FD6));
}

void Kefu(cairo_t* cr) {
  Set(cr, Hex(0x5A6780));
  cairo_set_line_width(cr, 1.3);
  // A headset band as the top half-circle, with two ear pads below its ends.
  cairo_arc(cr, 6, 7, 4.5, kPi, 2 * kPi);
  cairo_stroke(cr);
  cairo_rectangle(cr, 0.8, 6.5, 2.2, 3.5);
  cairo_rectangle(cr, 9, 6.5, 2.2, 3.5);
  cairo_fill(cr);
}

void Quit(cairo_t* cr) {
  Set(cr, Hex(0xE5484D));
  cairo_set_line_width(cr, 1.4);
  Round(cr);
  // The arc leaves a gap of 1.4 radians centred on the top, where the stem stands.
  cairo_arc(cr, 6, 6.5, 4.6, -kPi / 2 + 0.7, 3 * kPi / 2 - 0.7);
  cairo_stroke(cr);
  Line(cr, 6, 0.8, 6, 6);
  cairo_stroke(cr);
}

void Yunxing(cairo_t* cr) {
  Set(cr, Hex(0x22C55E));
  cairo_move_to(cr, 3, 1.5);
  cairo_line_to(cr, 11, 6);
  cairo_line_to(cr, 3, 10.5);
  cairo_close_path(cr);
  cairo_fill(cr);
}

// The same glyph and colour as the normal glyph of basic_setup.png.
void Youxishezhi(cairo_t* cr) { GearGlyph(cr, 6, 6, 5.5, Hex(0x5A6780)); }

void Youximulu(cairo_t* cr) {
  Set(cr, Hex(0xF59E0B));
  cairo_move_to(cr, 0.5, 2);
  cairo_line_to(cr, 4.5, 2);
  cairo_line_to(cr, 6, 3.5);
  cairo_line_to(cr, 11.5, 3.5);
  cairo_line_to(cr, 11.5, 10.5);
  cairo_line_to(cr, 0.5, 10.5);
  cairo_close_path(cr);
  cairo_fill(cr);
}

// A bin body with its lid line and handle above it.
void Xiezai(cairo_t* cr) {
  Set(cr, Hex(0x8A97AD));
  cairo_set_line_width(cr, 1.2);
  cairo_rectangle(cr, 2.5, 3.5, 7, 8);
  cairo_stroke(cr);
  Line(cr, 1, 2.5, 11, 2.5);
  Line(cr, 4.5, 1, 7.5, 1);
  cairo_stroke(cr);
}

// A 340 x 220 white window with a 40-pixel gradient caption, a 2-pixel accent line under it and a
// faint glow at (170,88).
void AboutBackground(cairo_t* cr) {
  cairo_rectangle(cr, 0, 0, 340, 220);
  Set(cr, Hex(0xFFFFFF));
  cairo_fill(cr);
  cairo_rectangle(cr, 0, 0, 340, 40);
  Gradient(cr, 0, 40, Hex(0x1B2640), Hex(0x2C3E6B));
  cairo_fill(cr);
  cairo_rectangle(cr, 0, 40, 340, 2);
  Set(cr, kAccent);
  cairo_fill(cr);
  Glow(cr, 170, 88, 70, Hex(0x3B82F6, 0.12));
}

// The screenshot tool also loads about_logo.png from the skin folder, to stand in for a game
// picture.
void AboutLogo(cairo_t* cr) { Mark(cr, 64); }

std::vector<Picture> MainWindowPictures() {
  std::vector<Picture> pictures = {
      {"bkgroundtop.png", 1100, 100, HeaderTop},
      {"shoptop.png", 1100, 100, ShopTop},
      {"middle.png", 1100, 556, Middle},
      {"bottom_bar.png", 1100, 44, BottomBar},
      {"logo.png", 26, 26, Logo},
      {"tab_selected.png", 96, 52, TabSelected},
      {"tab_hot.png", 96, 52, TabHot},
      {"btn_close.png", 84, 28, CloseButton},
      {"btn_min.png", 84, 28, MinButton},
      {"btn_option.png", 84, 28, OptionButton},
      {"max1.png", 24, 72, Max1},
      {"max2.png", 24, 72, Max2},
      {"arrows.png", 78, 52, Arrows},
      {"search_box.png", 320, 30, SearchBox},
      {"search.png", 52, 26, SearchIcon},
      {"face_default.png", 56, 28, FaceDefault},
      {"btn_pill.png", 132, 24, PillButton},
      {"btn_ghost.png", 88, 24, GhostButton},
      {"btn_play.png", 528, 40, PlayButton},
      {"level_badge.png", 32, 18, LevelBadge},
      {"vip.png", 18, 18, Vip},
      {"novip.png", 18, 18, NoVip},
      {"message.png", 48, 24, MessageIcon},
      {"red_dot.png", 8, 8, RedDot},
      {"badge.png", 20, 16, Badge},
      {"download.png", 224, 28, DownloadIcon},
      {"feedback.png", 128, 28, FeedbackIcon},
      {"settings.png", 104, 28, SettingsIcon},
      {"slogan.png", 16, 16, SloganIcon},
      {"list_tab.png", 64, 32, ListTab},
      {"nogame.png", 160, 120, NoGame},
      {"basic_setup.png", 18, 36, BasicSetup},
      {"kefu.png", 12, 12, Kefu},
      {"quit.png", 12, 12, Quit},
      {"yunxing.png", 12, 12, Yunxing},
      {"youxishezhi.png", 12, 12, Youxishezhi},
      {"youximulu.png", 12, 12, Youximulu},
      {"xiezai.png", 12, 12, Xiezai},
      {"about_bg.png", 340, 220, AboutBackground},
      {"about_logo.png", 64, 64, AboutLogo},
  };
  // The frame names are literals, so their pointers outlive the returned vector.
  static const char* const kFrames[12] = {
      "main/loading/loading_01.png", "main/loading/loading_02.png", "main/loading/loading_03.png",
      "main/loading/loading_04.png", "main/loading/loading_05.png", "main/loading/loading_06.png",
      "main/loading/loading_07.png", "main/loading/loading_08.png", "main/loading/loading_09.png",
      "main/loading/loading_10.png", "main/loading/loading_11.png", "main/loading/loading_12.png"};
  // frame is captured by value, so loading_01.png draws frame 0, and loading_12.png draws frame
  // 11.
  for (int frame = 0; frame < 12; ++frame)
    pictures.push_back({kFrames[frame], 400, 280, [frame](cairo_t* cr) { LoadingFrame(cr, frame); }});
  return pictures;
}

// Built during static initialisation, this hands the main window pictures to the shared list.
const ArtRegistration kMainWindowArt(MainWindowPictures());

}  // namespace
}  // namespace skin_art
