// The pictures of the download centre, settings, cloud-save, clean-up and feedback windows.
#include <cmath>

#include "tools/skin-art/art.h"

namespace skin_art {
namespace {

const Rgba kBlue = Hex(0x3B82F6);
const Rgba kDarkBlue = Hex(0x2C62C9);
const Rgba kGrey = Hex(0x9CA3AF);

void TabSelected(cairo_t* cr) {
  Set(cr, Hex(0xFFFFFF));
  cairo_rectangle(cr, 0, 0, 110, 34);
  cairo_fill(cr);
  Set(cr, kBlue);
  // A 3-pixel blue bar along the bottom edge, covering rows 31 to 33.
  cairo_rectangle(cr, 0, 31, 110, 3);
  cairo_fill(cr);
}

// Unchecked, checked and disabled boxes of 16 x 16.
void CheckBoxes(cairo_t* cr, int count, bool round) {
  // count sets how many states are drawn, each in its own 16-pixel column. A count of 3 gives
  // unchecked, checked and disabled, and 2 stops after checked, so the picture must be count x 16
  // wide.
  for (int state = 0; state < count; ++state) {
    const double x = state * 16;
    if (round) {
      cairo_arc(cr, x + 8, 8, 6.5, 0, 2 * M_PI);
    } else {
      RoundRect(cr, x + 1.5, 1.5, 13, 13, 3);
    }
    const bool checked = state == 1;
    // State 1 is blue, state 2 a pale grey and state 0 white. Only the checked state gets a dark
    // blue border; the others get a grey one.
    Set(cr, checked ? kBlue : state == 2 ? Hex(0xEEF1F5) : Hex(0xFFFFFF));
    cairo_fill_preserve(cr);
    Set(cr, checked ? kDarkBlue : Hex(0xB6C0CE));
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    // Only the checked state gets a mark: a white dot for round boxes and a tick for square ones.
    if (!checked) continue;
    Set(cr, Hex(0xFFFFFF));
    if (round) {
      cairo_arc(cr, x + 8, 8, 2.8, 0, 2 * M_PI);
      cairo_fill(cr);
    } else {
      cairo_set_line_width(cr, 1.8);
      cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
      cairo_move_to(cr, x + 4.5, 8.2);
      cairo_line_to(cr, x + 7, 10.8);
      cairo_line_to(cr, x + 11.5, 5.5);
      cairo_stroke(cr);
    }
  }
}

void Progress(cairo_t* cr) {
  // The gradient runs horizontally across the full 480 pixels, so the bar's colour changes with x.
  cairo_pattern_t* pattern = cairo_pattern_create_linear(0, 0, 480, 0);
  cairo_pattern_add_color_stop_rgb(pattern, 0, 0x3B / 255.0, 0x82 / 255.0, 0xF6 / 255.0);
  cairo_pattern_add_color_stop_rgb(pattern, 1, 0x22 / 255.0, 0xC5 / 255.0, 0x8E / 255.0);
  cairo_set_source(cr, pattern);
  // A 3-pixel bar in rows 6 to 8; the six rows above it stay transparent.
  cairo_rectangle(cr, 0, 6, 480, 3);
  cairo_fill(cr);
  cairo_pattern_destroy(pattern);
}

// Two 12 x 12 states, normal over hot.
template <class Draw>
void TwoStates(cairo_t* cr, Draw draw) {
  for (int state = 0; state < 2; ++state) {
    // Save and restore give each state a fresh origin 12 pixels lower and undo the colour and pen
    // set inside draw. State 1 therefore lands at y 12 to 24 of the 12 x 24 picture.
    cairo_save(cr);
    cairo_translate(cr, 0, state * 12);
    draw(cr, state == 0 ? Hex(0x6B7280) : kBlue);
    cairo_restore(cr);
  }
}

void PauseIcon(cairo_t* cr) {
  TwoStates(cr, [](cairo_t* c, Rgba colour) {
    Set(c, colour);
    cairo_rectangle(c, 2.5, 1.5, 2.5, 9);
    cairo_rectangle(c, 7, 1.5, 2.5, 9);
    cairo_fill(c);
  });
}

void PlayIcon(cairo_t* cr) {
  TwoStates(cr, [](cairo_t* c, Rgba colour) {
    Set(c, colour);
    cairo_move_to(c, 3, 1.5);
    cairo_line_to(c, 10.5, 6);
    cairo_line_to(c, 3, 10.5);
    cairo_close_path(c);
    cairo_fill(c);
  });
}

void DeleteIcon(cairo_t* cr) {
  TwoStates(cr, [](cairo_t* c, Rgba colour) {
    Set(c, colour);
    cairo_set_line_width(c, 1.8);
    cairo_set_line_cap(c, CAIRO_LINE_CAP_ROUND);
    cairo_move_to(c, 2.5, 2.5);
    cairo_line_to(c, 9.5, 9.5);
    cairo_move_to(c, 9.5, 2.5);
    cairo_line_to(c, 2.5, 9.5);
    cairo_stroke(c);
  });
}

void WaitIcon(cairo_t* cr) {
  Set(cr, kGrey);
  cairo_set_line_width(cr, 1.4);
  cairo_arc(cr, 6, 6, 4.8, 0, 2 * M_PI);
  cairo_stroke(cr);
  cairo_move_to(cr, 6, 3);
  cairo_line_to(cr, 6, 6.3);
  cairo_line_to(cr, 8.3, 7.5);
  cairo_stroke(cr);
}

// A rounded pill; the control draws its caption over it.
void Pill(cairo_t* cr, double w, double h, Rgba top, Rgba bottom) {
  // The radius h/2 − 1 makes the ends fully round: for h = 22 the outline is 21 high with a radius
  // of 10.
  RoundRect(cr, 0.5, 0.5, w - 1, h - 1, h / 2 - 1);
  Gradient(cr, 0, h, top, bottom);
  cairo_fill(cr);
}

void VipLoad(cairo_t* cr) { Pill(cr, 90, 22, Hex(0xFFC94D), Hex(0xF59E0B)); }
void VipLoading(cairo_t* cr) { Pill(cr, 90, 22, Hex(0xE5E7EB), Hex(0xD1D5DB)); }
void Installing(cairo_t* cr) { Pill(cr, 62, 28, Hex(0xDBEAFE), Hex(0xBFDBFE)); }

void PageSelected(cairo_t* cr) {
  Set(cr, Hex(0xFFFFFF));
  cairo_rectangle(cr, 0, 0, 120, 36);
  cairo_fill(cr);
  Set(cr, kBlue);
  cairo_rectangle(cr, 0, 0, 3, 36);
  cairo_fill(cr);
}

void Cloud(cairo_t* cr) {
  // The gradient is set as the source before the path is built. Source and path are independent,
  // so the fill below still uses it.
  Gradient(cr, 0, 64, Hex(0x60A5FA), Hex(0x2563EB));
  RoundRect(cr, 0, 0, 64, 64, 10);
  cairo_fill(cr);
  Set(cr, Hex(0xFFFFFF));
  // Three white circles make the cloud's bumps. The rectangle from x 24 to 44 and y 36 to 47 fills
  // the flat base between the circle centres.
  cairo_arc(cr, 24, 36, 10, 0, 2 * M_PI);
  cairo_arc(cr, 36, 30, 13, 0, 2 * M_PI);
  cairo_fill(cr);
  cairo_arc(cr, 44, 38, 9, 0, 2 * M_PI);
  cairo_fill(cr);
  cairo_rectangle(cr, 24, 36, 20, 11);
  cairo_fill(cr);
  Set(cr, Hex(0x2563EB));
  cairo_set_line_width(cr, 2.4);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  // A blue upward arrow is drawn over the white cloud, with its shaft from y 44 to 31 and its head
  // at (34, 30).
  cairo_move_to(cr, 34, 44);
  cairo_line_to(cr, 34, 31);
  cairo_move_to(cr, 29, 35);
  cairo_line_to(cr, 34, 30);
  cairo_line_to(cr, 39, 35);
  cairo_stroke(cr);
}

void TipClose(cairo_t* cr) {
  for (int state = 0; state < 2; ++state) {
    const double x = state * 20;
    // Grey for normal and red for hot, each in one of two 20-pixel columns of the 40 x 20 picture.
    Set(cr, state == 0 ? kGrey : Hex(0xE5484D));
    cairo_set_line_width(cr, 1.6);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_move_to(cr, x + 6, 6);
    cairo_line_to(cr, x + 14, 14);
    cairo_move_to(cr, x + 14, 6);
    cairo_line_to(cr, x + 6, 14);
    cairo_stroke(cr);
  }
}

// Each picture's size matches its draw function's layout. The lambdas set the CheckBoxes state
// count and shape for each picture.
const ArtRegistration kToolsArt({
    {"DownloadCenter/tab_selected.png", 110, 34, TabSelected},
    {"DownloadCenter/check.png", 48, 16, [](cairo_t* cr) { CheckBoxes(cr, 3, false); }},
    {"DownloadCenter/progress.png", 480, 9, Progress},
    {"DownloadCenter/start.png", 12, 24, PauseIcon},
    {"DownloadCenter/stop.png", 12, 24, PlayIcon},
    {"DownloadCenter/delete.png", 12, 24, DeleteIcon},
    {"DownloadCenter/wait.png", 12, 12, WaitIcon},
    {"DownloadCenter/vipload.png", 90, 22, VipLoad},
    {"DownloadCenter/viploading.png", 90, 22, VipLoading},
    {"DownloadCenter/download-install.png", 62, 28, Installing},
    {"SettingFrame/page_selected.png", 120, 36, PageSelected},
    {"SettingFrame/checkbox.png", 32, 16, [](cairo_t* cr) { CheckBoxes(cr, 2, false); }},
    {"SettingFrame/radio.png", 32, 16, [](cairo_t* cr) { CheckBoxes(cr, 2, true); }},
    {"Authorization/CloudArchive/cloud.png", 64, 64, Cloud},
    {"FeedBackTip/tip_close.png", 40, 20, TipClose},
});

}  // namespace
}  // namespace skin_art
