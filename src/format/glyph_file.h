#pragma once
// The glyph file: bitmap fonts baked into cells of fixed size, so that a build without a font
// library can serve the font service. Little-endian throughout:
//
//   header   magic "VGLY", version (2 bytes), font count (2 bytes)
//   font     cell width and height (1 byte each), charset length n (1 byte), n bytes of
//            charset (the font's registry-encoding, e.g. "JISX0208.1983-0"), range count
//            (4 bytes), the ranges (first code, code count: 4 bytes each), then the patterns
//            of every code of every range, in order
//
// A pattern is a cell as the font service hands it out: rows top to bottom, width / 8 bytes
// a row, the most significant bit leftmost. Codes are those of the font's own encoding.
// Ranges rise and neither overlap nor touch, so a code has one place; the font service asks by
// cell size, so a file holds at most one font of each.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace velmo::format::glyph_file {

inline constexpr std::array<uint8_t, 4> magic = {'V', 'G', 'L', 'Y'};
inline constexpr uint16_t version = 1;
inline constexpr size_t header_size = 8;
// Cells the font service could ask for: up to 32 dots each way.
inline constexpr int max_cell = 32;

// The largest glyph file the font service can use, with room to spare: it asks by 16-bit codes
// and one font of each cell size, and the two fonts it uses, every code in a cell of 32 x 32
// dots, take 16 MiB. Readers refuse a larger file unread.
inline constexpr size_t max_file_size = size_t{32} << 20;

// What is wrong with the bytes of a glyph file.
struct GlyphFileError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Range {
  uint32_t first = 0;
  uint32_t count = 0;
  bool operator==(const Range&) const = default;
};

struct Font {
  int width = 0;  // a multiple of 8
  int height = 0;
  std::string charset;
  std::vector<Range> ranges;
  std::vector<uint8_t> patterns;  // cell_bytes() for each code of the ranges, in order

  size_t cell_bytes() const { return static_cast<size_t>(width / 8) * static_cast<size_t>(height); }
  uint64_t glyph_count() const;
  // The pattern of `code`; nullopt when no range holds it.
  std::optional<std::span<const uint8_t>> find(uint32_t code) const;
  bool operator==(const Font&) const = default;
};

struct GlyphFile {
  std::vector<Font> fonts;
  // The font of a cell size, or null.
  const Font* font(int width, int height) const;
};

// The ranges of a rising list of distinct codes: runs of consecutive codes.
std::vector<Range> ranges_of(std::span<const uint32_t> codes);

// Throws GlyphFileError for a font the format cannot hold (bad cell, charset too long, ranges
// out of order, patterns that do not match the ranges, two fonts of one cell size).
std::vector<uint8_t> write(const GlyphFile& file);
// Throws GlyphFileError, naming what is wrong, for bytes that are no glyph file of this
// version, are cut short or carry bytes after the last font.
GlyphFile read(std::span<const uint8_t> bytes);

}  // namespace velmo::format::glyph_file
