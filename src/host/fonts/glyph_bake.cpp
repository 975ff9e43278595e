#include "host/fonts/glyph_bake.h"

#include <algorithm>
#include <vector>

namespace velmo::host::fonts {

namespace fg = format::glyph_file;

fg::Font bake_font(const CellFont& font) {
  std::vector<uint32_t> codes;
  codes.reserve(font.cells.size());
  for (const auto& [code, cell] : font.cells) codes.push_back(code);
  std::sort(codes.begin(), codes.end());
  fg::Font out;
  out.width = font.width;
  out.height = font.height;
  out.charset = font.charset;
  out.ranges = fg::ranges_of(codes);
  out.patterns.reserve(codes.size() * out.cell_bytes());
  for (const uint32_t code : codes) {
    const std::vector<uint8_t>& cell = *font.find(code);
    out.patterns.insert(out.patterns.end(), cell.begin(), cell.end());
  }
  return out;
}

fg::GlyphFile bake_glyphs(const CellFont& wide, const CellFont& narrow) {
  return {{bake_font(wide), bake_font(narrow)}};
}

}  // namespace velmo::host::fonts
