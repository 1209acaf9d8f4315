/*
 * Builds a complete PNG file in memory. MakePngPicture lays out raw pixel rows, deflates them with
 * zlib, and wraps the header, the pixel data and the end marker in chunks. PutChunk frames each
 * chunk with a big-endian length in front and a CRC behind.
 */
#include "tools/platform-sim/png_picture.h"

#include <zlib.h>

#include <cstdlib>
#include <vector>

namespace platform_sim {
namespace {

void PutBigEndian(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

// The CRC covers the four type letters and the data, not the length. An empty data string still
// gives a whole chunk: length 0, then the CRC of the type alone.
void PutChunk(std::string& out, const char (&type)[5], const std::string& data) {
  PutBigEndian(out, static_cast<std::uint32_t>(data.size()));
  const std::string body = std::string(type, 4) + data;
  out += body;
  PutBigEndian(out, static_cast<std::uint32_t>(
                        crc32(0L, reinterpret_cast<const Bytef*>(body.data()),
                              static_cast<uInt>(body.size()))));
}

}  // namespace

std::string MakePngPicture(int width, int height, std::uint32_t fill, std::uint32_t frame) {
  std::string rows;  // each row: filter byte 0, then RGB
  for (int y = 0; y < height; ++y) {
    rows.push_back('\0');
    for (int x = 0; x < width; ++x) {
      // For width 10, only x of 0, 1, 8 and 9 lie on the frame. The band keeps the fill out where
      // |x-y| < 3: pixel (5,3) takes the frame colour, pixel (5,2) does not.
      const bool edge = x < 2 || y < 2 || x >= width - 2 || y >= height - 2;
      const bool band = std::abs(x - y) < 3;
      const std::uint32_t colour = edge || band ? frame : fill;
      rows.push_back(static_cast<char>((colour >> 16) & 0xFF));
      rows.push_back(static_cast<char>((colour >> 8) & 0xFF));
      rows.push_back(static_cast<char>(colour & 0xFF));
    }
  }
  // compressBound gives room for the worst case. compress then lowers packed_size to the bytes it
  // actually wrote, which is why IDAT is cut to packed_size and not to the vector's size.
  uLongf packed_size = compressBound(static_cast<uLong>(rows.size()));
  std::vector<Bytef> packed(packed_size);
  compress(packed.data(), &packed_size, reinterpret_cast<const Bytef*>(rows.data()),
           static_cast<uLong>(rows.size()));

  std::string header;
  PutBigEndian(header, static_cast<std::uint32_t>(width));
  PutBigEndian(header, static_cast<std::uint32_t>(height));
  header += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB, no interlace

  std::string png("\x89PNG\r\n\x1a\n", 8);
  PutChunk(png, "IHDR", header);
  PutChunk(png, "IDAT", std::string(reinterpret_cast<const char*>(packed.data()), packed_size));
  PutChunk(png, "IEND", "");
  return png;
}

}  // namespace platform_sim
