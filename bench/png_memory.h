#pragma once
// 4-bit palette PNG files in memory through libpng's full interface, for comparison with the
// packed pictures: one 16-colour image written at a chosen zlib level and filter set, and read
// back either as the file's own 4-bit rows or unpacked to one index a byte.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "tools/image/picture_codec.h"

namespace velmo::bench {

// libpng's filter choices for the writer (PNG_FILTER_* masks); `all` lets libpng pick a filter
// for every row by its heuristic.
struct PngFilter {
  const char* name;
  int mask;
};
std::span<const PngFilter> png_filters();

std::vector<uint8_t> encode_png(const tools::image::IndexedImage& image,
                                const std::array<uint32_t, 16>& palette, int level,
                                int filter_mask);

enum class PngRows { packed_4_bit, index_bytes };

// Decodes `file` into `out`, resized to fit: rows top down, each either width / 2 bytes (two
// pixels a byte, the left one in the high nibble) or width bytes. False if libpng fails.
bool decode_png(std::span<const uint8_t> file, PngRows rows, std::vector<uint8_t>& out);

}  // namespace velmo::bench
