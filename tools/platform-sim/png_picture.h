// Small PNG pictures made in code, for the demo catalogue's icons and covers.
#pragma once

#include <cstdint>
#include <string>

namespace platform_sim {

// A width x height RGB picture (8 bits per channel): `fill` inside a 2-pixel `frame`, with a
// diagonal band of the frame colour so that pictures of one size still differ. Colours are
// 0xRRGGBB. The bytes of a complete PNG file.
std::string MakePngPicture(int width, int height, std::uint32_t fill, std::uint32_t frame);

}  // namespace platform_sim
