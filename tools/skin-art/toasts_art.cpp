// The pictures of the installed-game toast, the game-tools panel, the clean-up notice and
// the download tip's spinner.
#include <cmath>
#include <string>

#include "tools/skin-art/art.h"

namespace skin_art {
namespace {

// A ring of arcs whose bright head turns clockwise from frame to frame.
void TipSpinner(cairo_t* cr, int frame) {
  const double cx = 60, cy = 60;
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_width(cr, 8);
  // A faint full ring is stroked first, as the track the coloured segments lie on.
  cairo_arc(cr, cx, cy, 40, 0, 2 * M_PI);
  Set(cr, Hex(0xFFFFFF, 0.12));
  cairo_stroke(cr);
  for (int i = 0; i < 10; ++i) {
    // Each of the ten segments spans a tenth of a turn, shifted by frame. At frame 0, segment 0
    // starts at -π/2, which is the top. Each later frame moves every segment a tenth of a turn
    // clockwise.
    const double start = (frame + i) * 2 * M_PI / 10 - M_PI / 2;
    // Ending 0.18 radians short leaves a gap between neighbouring segments. The previous stroke
    // cleared the path, so no line joins one arc to the next.
    cairo_arc(cr, cx, cy, 40, start, start + 2 * M_PI / 10 - 0.18);
    // Opacity climbs from 0.1 for i = 0 to 1.0 for i = 9. The last segment, furthest clockwise, is
    // therefore the bright head, and the others fade behind it.
    Set(cr, Hex(0x5AA2FF, 0.1 + 0.9 * i / 9.0));
    cairo_stroke(cr);
  }
}

// A green badge with a tick.
void ToastMark(cairo_t* cr) {
  cairo_arc(cr, 8, 8, 7.5, 0, 2 * M_PI);
  Gradient(cr, 0, 16, Hex(0x6BD35A), Hex(0x3E9E2C));
  cairo_fill(cr);
  Set(cr, Hex(0xFFFFFF));
  cairo_set_line_width(cr, 1.8);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_move_to(cr, 4.5, 8.5);
  cairo_line_to(cr, 7, 11);
  cairo_line_to(cr, 11.5, 5.5);
  cairo_stroke(cr);
}

// The frame behind a game's icon, with a game pad for a game without one.
void GameDefault(cairo_t* cr) {
  // The half-pixel inset puts the one-pixel border on pixel centres inside the 56 x 56 picture.
  RoundRect(cr, 0.5, 0.5, 55, 55, 8);
  Gradient(cr, 0, 56, Hex(0xE9EEF6), Hex(0xCBD5E3));
  cairo_fill_preserve(cr);
  Set(cr, Hex(0xA7B2C3));
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  RoundRect(cr, 12, 20, 32, 18, 9);
  Set(cr, Hex(0x7D8BA1));
  cairo_fill(cr);
  Set(cr, Hex(0xFFFFFF));
  cairo_rectangle(cr, 18, 27, 8, 3);
  cairo_rectangle(cr, 20.5, 24.5, 3, 8);
  cairo_fill(cr);
  cairo_arc(cr, 35, 26, 2, 0, 2 * M_PI);
  cairo_arc(cr, 38, 31, 2, 0, 2 * M_PI);
  cairo_fill(cr);
}

// Three 208 x 60 states: normal, hot, pushed; 6-pixel corners for nine-grid stretching.
void ToolButton(cairo_t* cr) {
  const unsigned fills[3] = {0xFFFFFF, 0xEEF4FF, 0xDCE8FD};
  const unsigned lines[3] = {0xD3DAE6, 0x7FA8EE, 0x4C8DF6};
  for (int state = 0; state < 3; ++state) {
    const double x = state * 208;
    RoundRect(cr, x + 0.5, 0.5, 207, 59, 6);
    Set(cr, Hex(fills[state]));
    cairo_fill_preserve(cr);
    Set(cr, Hex(lines[state]));
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
  }
}

// A broom over a disk.
void CleanIcon(cairo_t* cr) {
  RoundRect(cr, 2, 20, 32, 14, 3);
  Gradient(cr, 20, 34, Hex(0x8FA3BF), Hex(0x5F7390));
  cairo_fill(cr);
  cairo_arc(cr, 28, 27, 2, 0, 2 * M_PI);
  Set(cr, Hex(0x6BD35A));
  cairo_fill(cr);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  Set(cr, Hex(0xC58B3C));
  cairo_set_line_width(cr, 3);
  cairo_move_to(cr, 26, 2);
  cairo_line_to(cr, 16, 14);
  cairo_stroke(cr);
  cairo_move_to(cr, 16, 12);
  cairo_line_to(cr, 8, 14);
  cairo_line_to(cr, 10, 19);
  cairo_line_to(cr, 20, 17);
  cairo_close_path(cr);
  Set(cr, Hex(0xF0B23C));
  cairo_fill(cr);
}

// An amber badge with an exclamation mark.
void NoticeMark(cairo_t* cr) {
  cairo_arc(cr, 8, 8, 7.5, 0, 2 * M_PI);
  Set(cr, Hex(0xF0A020));
  cairo_fill(cr);
  Set(cr, Hex(0xFFFFFF));
  cairo_set_line_width(cr, 1.8);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_move_to(cr, 8, 4);
  cairo_line_to(cr, 8, 9);
  // With round caps at width 1.8, a segment only 0.2 long draws as a dot under the bar.
  cairo_move_to(cr, 8, 11.8);
  cairo_line_to(cr, 8, 12);
  cairo_stroke(cr);
}

// Three 20 x 20 states of the notice's close cross.
void NoticeClose(cairo_t* cr) {
  for (int state = 0; state < 3; ++state) {
    const double x = state * 20;
    if (state > 0) {
      // Hot and pushed get a gold disc at 45% and 80% opacity; normal shows only the cross.
      cairo_arc(cr, x + 10, 10, 9, 0, 2 * M_PI);
      Set(cr, Hex(0xE5C46B, state == 1 ? 0.45 : 0.8));
      cairo_fill(cr);
    }
    Set(cr, Hex(0x8A6D1F));
    cairo_set_line_width(cr, 1.6);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_move_to(cr, x + 6.5, 6.5);
    cairo_line_to(cr, x + 13.5, 13.5);
    cairo_move_to(cr, x + 13.5, 6.5);
    cairo_line_to(cr, x + 6.5, 13.5);
    cairo_stroke(cr);
  }
}

std::vector<Picture> ToastPictures() {
  // Static so the strings outlive this function: each Picture keeps names[i].c_str(), which must
  // stay valid until main writes the files.
  static std::string names[10];
  std::vector<Picture> pictures = {
      {"Authorization/SlidingBottomWnd/toast_mark.png", 16, 16, ToastMark},
      {"Authorization/SlidingBottomWnd/game_default.png", 56, 56, GameDefault},
      {"Authorization/SlidingWnd/tool_button.png", 624, 60, ToolButton},
      {"Authorization/SlidingWnd/clean_icon.png", 36, 36, CleanIcon},
      {"Authorization/RichTextWnd/notice_mark.png", 16, 16, NoticeMark},
      {"Authorization/RichTextWnd/notice_close.png", 60, 20, NoticeClose},
  };
  for (int i = 0; i < 10; ++i) {
    // Zero-pads the number to two digits: i = 0 gives loading_01.png and i = 9 gives
    // loading_10.png.
    names[i] = "DownloadCenter/loading/loading_" + std::string(i < 9 ? "0" : "") + std::to_string(i + 1) + ".png";
    // The lambda copies i, so each of the ten pictures draws its own frame when it is written,
    // after this loop has ended.
    pictures.push_back({names[i].c_str(), 120, 120, [i](cairo_t* cr) { TipSpinner(cr, i); }});
  }
  return pictures;
}

// Runs during static initialisation; the ten spinner frames are appended after the six fixed
// pictures.
const ArtRegistration registration(ToastPictures());

}  // namespace
}  // namespace skin_art
