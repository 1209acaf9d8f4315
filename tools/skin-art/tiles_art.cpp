// The game tiles' pictures: tile background, hover and selection frames, the default game
// picture, the state masks, and the my-games panel's run and status backgrounds.
#include <cmath>

#include "tools/skin-art/art.h"

namespace skin_art {
namespace {

const Rgba kAccent = Hex(0x3B82F6);

// Insets the outline by half the pen width so the stroke stays inside w x h. With width 2.5 on 105
// x 90, the path runs from 1.25 to 103.75 across, and its outer edge touches 0 and 105.
void Frame(cairo_t* cr, double w, double h, Rgba fill, Rgba line, double width) {
  RoundRect(cr, width / 2, width / 2, w - width, h - width, 8);
  Set(cr, fill);
  cairo_fill_preserve(cr);
  cairo_set_line_width(cr, width);
  Set(cr, line);
  cairo_stroke(cr);
}

void TileBack(cairo_t* cr) {
  // Fills the whole 99 x 84 picture with no margin, growing darker towards the bottom.
  RoundRect(cr, 0, 0, 99, 84, 8);
  Gradient(cr, 0, 84, Hex(0x222C3E), Hex(0x1A2231));
  cairo_fill(cr);
}

void TileHot(cairo_t* cr) { Frame(cr, 105, 90, Hex(0xFFFFFF, 0.06), Hex(0x7FB2FF, 0.7), 1.5); }
void TileSelected(cairo_t* cr) { Frame(cr, 105, 90, Hex(0x3B82F6, 0.16), kAccent, 2.5); }
void GameHover(cairo_t* cr) { Frame(cr, 106, 101, Hex(0xFFFFFF, 0.05), Hex(0xFFFFFF, 0.25), 1); }

// A controller on a blue square: the picture of a game without one of its own.
void DefaultGame(cairo_t* cr) {
  RoundRect(cr, 0, 0, 56, 56, 10);
  Gradient(cr, 0, 56, Hex(0x4B6CB7), Hex(0x253B6E));
  cairo_fill(cr);
  Set(cr, Hex(0xFFFFFF, 0.92));
  RoundRect(cr, 10, 20, 36, 18, 9);
  cairo_fill(cr);
  Set(cr, Hex(0x253B6E));
  // The two crossed bars are filled together as one path to form the pad's cross.
  cairo_rectangle(cr, 16, 27, 8, 3);
  cairo_rectangle(cr, 18.5, 24.5, 3, 8);
  cairo_fill(cr);
  cairo_arc(cr, 36, 26, 2, 0, 2 * M_PI);
  cairo_arc(cr, 40, 31, 2, 0, 2 * M_PI);
  cairo_fill(cr);
}

// A dark veil over the picture with the state's sign above its text.
void Veil(cairo_t* cr, Rgba tint) {
  RoundRect(cr, 0, 0, 56, 56, 10);
  Set(cr, Hex(0x0B111C, 0.62));
  cairo_fill(cr);
  // A corner radius of 0 makes RoundRect a plain 56 x 16 band across the bottom, tinted with the
  // state's colour.
  RoundRect(cr, 0, 40, 56, 16, 0);
  Set(cr, tint);
  cairo_fill(cr);
  // Leaves the source white with a 2.4-wide round pen, so each mask below only adds its sign's
  // path.
  Set(cr, Hex(0xFFFFFF));
  cairo_set_line_width(cr, 2.4);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
}

void MaskDownload(cairo_t* cr) {
  Veil(cr, Hex(0x3B82F6, 0.9));
  // The shaft runs from y 8 to 30, and the chevron's point meets the shaft's end at (28, 30).
  cairo_move_to(cr, 28, 8);
  cairo_line_to(cr, 28, 30);
  cairo_move_to(cr, 20, 22);
  cairo_line_to(cr, 28, 30);
  cairo_line_to(cr, 36, 22);
  cairo_stroke(cr);
}

void MaskInstall(cairo_t* cr) {
  Veil(cr, Hex(0xF59E0B, 0.9));
  // Angles grow clockwise on the y-down surface. This arc therefore runs three quarters of a turn,
  // from the top at (28, 10) round to the left point at (18, 20), which is where the arrowhead's
  // corner below sits.
  cairo_arc(cr, 28, 20, 10, -M_PI / 2, M_PI);
  cairo_stroke(cr);
  cairo_move_to(cr, 18, 14);
  cairo_line_to(cr, 18, 20);
  cairo_line_to(cr, 24, 20);
  cairo_stroke(cr);
}

void MaskRunning(cairo_t* cr) {
  Veil(cr, Hex(0x22C55E, 0.9));
  cairo_move_to(cr, 23, 10);
  cairo_line_to(cr, 36, 20);
  cairo_line_to(cr, 23, 30);
  cairo_close_path(cr);
  cairo_fill(cr);
}

void MaskDamaged(cairo_t* cr) {
  Veil(cr, Hex(0xE5484D, 0.92));
  // An outlined triangle is drawn first, then a bar and a dot inside it. Each stroke clears the
  // path, so the pieces stay apart.
  cairo_move_to(cr, 28, 8);
  cairo_line_to(cr, 40, 30);
  cairo_line_to(cr, 16, 30);
  cairo_close_path(cr);
  cairo_stroke(cr);
  cairo_move_to(cr, 28, 15);
  cairo_line_to(cr, 28, 22);
  cairo_stroke(cr);
  cairo_arc(cr, 28, 26.5, 1.4, 0, 2 * M_PI);
  cairo_fill(cr);
}

void RunGame(cairo_t* cr) {
  // A one-pixel inset leaves a transparent margin inside the 180 x 50 picture; StatusBack does the
  // same inside 176 x 40.
  RoundRect(cr, 1, 1, 178, 48, 12);
  Gradient(cr, 0, 50, Hex(0x34D399), Hex(0x059669));
  cairo_fill(cr);
}

void StatusBack(cairo_t* cr, Rgba top, Rgba bottom) {
  RoundRect(cr, 1, 1, 174, 38, 12);
  Gradient(cr, 0, 40, top, bottom);
  cairo_fill(cr);
}

void LoadBack(cairo_t* cr) { StatusBack(cr, Hex(0x4B5563), Hex(0x374151)); }
void LoadingBack(cairo_t* cr) { StatusBack(cr, Hex(0x60A5FA), Hex(0x2563EB)); }

const ArtRegistration kTilesArt({
    {"tile_back.png", 99, 84, TileBack},
    {"tile_hot.png", 105, 90, TileHot},
    {"tile_selected.png", 105, 90, TileSelected},
    {"gamehover.png", 106, 101, GameHover},
    {"game_default.png", 56, 56, DefaultGame},
    {"tile_mask_download.png", 56, 56, MaskDownload},
    {"tile_mask_install.png", 56, 56, MaskInstall},
    {"tile_mask_running.png", 56, 56, MaskRunning},
    {"tile_mask_damaged.png", 56, 56, MaskDamaged},
    {"rungame.png", 180, 50, RunGame},
    {"loadbkimage.png", 176, 40, LoadBack},
    {"loadingbk.png", 176, 40, LoadingBack},
});

}  // namespace
}  // namespace skin_art
