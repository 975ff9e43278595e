#pragma once
// Screen dumps as PNG files: a 4-bit palette image of the frame's colours (in the order they
// first appear) while it has at most 16, else 8-bit RGB; no metadata that changes from run to
// run, so the same frame always gives the same bytes.

#include <array>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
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
  // A palette PNG's colour index of each pixel, row by row from the top; else empty.
  std::vector<uint8_t> indexes{};
};

struct PngSize {
  int width = INT_MAX;
  int height = INT_MAX;
};

// A PNG that read_png refused from its header for its size.
struct PngTooLarge : std::runtime_error {
  PngTooLarge(const std::string& what, int w, int h) : std::runtime_error(what), size{w, h} {}
  PngSize size;
};

// A palette PNG of 16 colours (so 4 bits a pixel): one colour index a pixel, row by row from
// the top, and the colours as 0xRRGGBB. Throws std::runtime_error if it cannot be written.
void write_palette_png(const std::filesystem::path& path, int width, int height,
                       const std::vector<uint8_t>& indexes,
                       const std::array<uint32_t, 16>& colours);

// An 8-bit RGB PNG of any size. Throws std::runtime_error if it cannot be written.
void write_rgb_png(const std::filesystem::path& path, const PngImage& picture);

// The largest PNG file read_png reads: a picture of the sizes velmo takes is far smaller, even
// uncompressed and with every chunk an editor adds.
inline constexpr size_t png_file_limit = size_t{64} << 20;

// Reads any PNG as RGB, and a palette PNG also as its colour indexes; throws
// std::runtime_error, also for a pixel whose index has no palette entry. A PNG wider or
// taller than `most` is refused from its header, before anything is decoded (PngTooLarge).
PngImage read_png(const std::filesystem::path& path, PngSize most = {});

}  // namespace velmo::host
