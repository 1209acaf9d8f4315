// Drawing helpers of the skin pictures, and the list of pictures that each area's file adds.
#pragma once

#include <cairo.h>

#include <filesystem>
#include <functional>
#include <vector>

namespace skin_art {

struct Rgba {
  double r, g, b, a = 1.0;
};

Rgba Hex(unsigned rgb, double a = 1.0);
void Set(cairo_t* cr, Rgba c);
void RoundRect(cairo_t* cr, double x, double y, double w, double h, double r);
void Gradient(cairo_t* cr, double y0, double y1, Rgba top, Rgba bottom);

// One picture: its file name, size and drawing.
struct Picture {
  const char* name;
  int width;
  int height;
  std::function<void(cairo_t*)> draw;
};

// Every picture added so far; an area's file adds its own with a static ArtRegistration.
std::vector<Picture>& Pictures();

struct ArtRegistration {
  explicit ArtRegistration(std::vector<Picture> pictures);
};

}  // namespace skin_art
