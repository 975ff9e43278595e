#pragma once
// Packed pictures as plain indexed images, both ways. Decoding takes its strips from the
// format layer's reader, the same one the engine uses; encoding writes only streams that keep
// every limit of the format (the limit by place in every column pair), so the engine's decoder
// and this one agree on them.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "format/packed_image.h"

namespace velmo::tools::image {

// One colour index (0 to 15) per pixel, row by row from the top.
struct IndexedImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;

  uint8_t at(int x, int y) const {
    return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
  }
};

struct DecodedPicture {
  format::packed_image::Header header;
  // columns * 8 pixels wide, rows high (cut to the 400 rows the strip buffers hold).
  IndexedImage image;
  // Bits of the stream the decoding read, and whether it needed bytes past the file's end.
  size_t stream_bits = 0;
  bool ended_early = false;
};

DecodedPicture decode_picture(std::span<const uint8_t> file);

struct LimitReport {
  // What in a file breaks the format's limits, one line each (at most 20 and a count of the
  // rest); empty when the file keeps them all.
  std::vector<std::string> lines;
  // False when every line is a copy from further back than the stricter reading of the limit
  // by place in a column pair allows: such a file may not decode on the old engine.
  bool broken = false;
};

LimitReport check_limits(std::span<const uint8_t> file);

// A picture file for `image`, whose width must be a multiple of 8 (the format codes whole
// byte columns) and whose height is 1 to 400 rows. `colours` are the file's colour words.
std::vector<uint8_t> encode_picture(const IndexedImage& image, uint16_t x, uint16_t y,
                                    const std::array<uint16_t, 16>& colours);

}  // namespace velmo::tools::image
