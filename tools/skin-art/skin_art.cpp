// Draws the pictures of the client's skins into a folder: skin-art <folder>.
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

namespace {

struct Rgba {
  double r, g, b, a = 1.0;
};

Rgba Hex(unsigned rgb, double a = 1.0) {
  return {((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0, a};
}

void Set(cairo_t* cr, Rgba c) { cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a); }

void RoundRect(cairo_t* cr, double x, double y, double w, double h, double r) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
  cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

void Gradient(cairo_t* cr, double y0, double y1, Rgba top, Rgba bottom) {
  cairo_pattern_t* p = cairo_pattern_create_linear(0, y0, 0, y1);
  cairo_pattern_add_color_stop_rgba(p, 0, top.r, top.g, top.b, top.a);
  cairo_pattern_add_color_stop_rgba(p, 1, bottom.r, bottom.g, bottom.b, bottom.a);
  cairo_set_source(cr, p);
  cairo_pattern_destroy(p);
}

bool Write(const std::filesystem::path& folder, const char* name, int w, int h,
           const std::function<void(cairo_t*)>& draw) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(s);
  draw(cr);
  cairo_destroy(cr);
  const bool ok = cairo_surface_write_to_png(s, (folder / name).c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(s);
  if (!ok) std::fprintf(stderr, "skin-art: cannot write %s\n", name);
  return ok;
}

// A round badge with a soft ring, the message box's kind icon.
void Badge(cairo_t* cr, unsigned light, unsigned dark) {
  cairo_arc(cr, 20, 20, 19.5, 0, 2 * M_PI);
  Set(cr, Hex(light, 0.22));
  cairo_fill(cr);
  cairo_arc(cr, 20, 20, 16, 0, 2 * M_PI);
  Gradient(cr, 4, 36, Hex(light), Hex(dark));
  cairo_fill(cr);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  Set(cr, Hex(0xFFFFFF));
  cairo_set_line_width(cr, 3.2);
}

void ErrorIcon(cairo_t* cr) {
  Badge(cr, 0xFF5A4D, 0xD92F22);
  cairo_move_to(cr, 14, 14);
  cairo_line_to(cr, 26, 26);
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
  cairo_arc(cr, 20, 28, 2.1, 0, 2 * M_PI);
  cairo_fill(cr);
}

// Three 24 x 24 states side by side: normal, hot, pushed.
void CloseButton(cairo_t* cr) {
  for (int state = 0; state < 3; ++state) {
    const double x = state * 24;
    if (state > 0) {
      RoundRect(cr, x + 1, 1, 22, 22, 4);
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
    RoundRect(cr, x + 0.5, 0.5, 69, 29, 4);
    Gradient(cr, 0, 30, tops[state], bottoms[state]);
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

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: skin-art <folder>\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  bool ok = true;
  ok &= Write(folder, "error.png", 40, 40, ErrorIcon);
  ok &= Write(folder, "correct.png", 40, 40, CorrectIcon);
  ok &= Write(folder, "warning.png", 40, 40, WarningIcon);
  ok &= Write(folder, "msgbox_close.png", 72, 24, CloseButton);
  ok &= Write(folder, "btn_primary.png", 210, 30, PrimaryButton);
  ok &= Write(folder, "btn_secondary.png", 210, 30, SecondaryButton);
  return ok ? 0 : 1;
}
