#pragma once
// The glyphs of a bitmap font (BDF or PCF, gzip-compressed or not), each placed in a cell of
// fixed size as the font service hands them out: rows top to bottom, width/8 bytes a row, the
// most significant bit leftmost, the baseline `ascent` rows below the top of the cell.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace velmo::host::fonts {

// What is wrong with a font file, without the file's name (the caller knows what it asked for).
struct FontError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct CellFont {
  int width = 0;  // pixels, a multiple of 8
  int height = 0;
  std::string charset;  // the font's registry and encoding, e.g. "JISX0208.1983-0"
  // The codes of the font's own encoding that have a glyph, rising, and their patterns in that
  // order, cell_bytes() each: two blocks that `storage` keeps, vectors of the font's own or the
  // font cache's entry mapped from disk, which is used where it lies (no copy at a start).
  std::span<const uint32_t> codes;
  std::span<const uint8_t> patterns;
  std::shared_ptr<const void> storage;

  // Makes the vectors the font's blocks.
  void own(std::vector<uint32_t> new_codes, std::vector<uint8_t> new_patterns) {
    struct Blocks {
      std::vector<uint32_t> codes;
      std::vector<uint8_t> patterns;
    };
    auto blocks = std::make_shared<Blocks>(Blocks{std::move(new_codes), std::move(new_patterns)});
    codes = blocks->codes;
    patterns = blocks->patterns;
    storage = std::move(blocks);
  }

  size_t cell_bytes() const { return static_cast<size_t>(width / 8) * static_cast<size_t>(height); }
  // None when the font has no glyph for `code`.
  std::optional<std::span<const uint8_t>> find(uint32_t code) const {
    const auto it = std::lower_bound(codes.begin(), codes.end(), code);
    if (it == codes.end() || *it != code) return std::nullopt;
    return patterns.subspan(static_cast<size_t>(it - codes.begin()) * cell_bytes(), cell_bytes());
  }
};

// The largest font file read, unpacked: a BDF font of every JIS X 0208 code in 32 x 32 dots
// takes a few MiB of text, so this leaves room for any bitmap font the service could use.
inline constexpr size_t max_font_file = size_t{64} << 20;

// Reads every glyph of the font into cells of width x height. A glyph is placed by its own
// offsets from the origin (left edge of the cell, baseline at the font's ascent); what reaches
// outside the cell is cut off. Throws FontError when the file cannot be read (or is no regular
// file, or is larger than max_font_file unpacked), is no bitmap
// font with a BDF charset, or is taller or wider than the cell.
CellFont read_cell_font(const std::filesystem::path& file, int width, int height);

}  // namespace velmo::host::fonts
