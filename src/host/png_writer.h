#pragma once
// Screen dumps as PNG files: 8-bit RGB, no metadata that changes from run to run, so the
// same frame always gives the same bytes.

#include <array>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "host/host.h"

namespace velmo::host {

// Throws std::runtime_error if the file cannot be written.
void write_png(const std::filesystem::path& path, const Frame& frame);

struct PngImage {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // 0xRRGGBB, row by row from the top, as in Frame
  // A palette PNG's colours in the file's order, as read_png finds them; else empty.
  std::vector<uint32_t> palette;
};

// A palette PNG of 16 colours (so 4 bits a pixel): one colour index a pixel, row by row from
// the top, and the colours as 0xRRGGBB. Throws std::runtime_error if it cannot be written.
void write_palette_png(const std::filesystem::path& path, int width, int height,
                       const std::vector<uint8_t>& indexes,
                       const std::array<uint32_t, 16>& colours);

// An 8-bit RGB PNG of any size. Throws std::runtime_error if it cannot be written.
void write_rgb_png(const std::filesystem::path& path, const PngImage& picture);

// Reads any PNG as RGB (for checking what was written); throws std::runtime_error.
PngImage read_png(const std::filesystem::path& path);

}  // namespace velmo::host
