#include "host/fonts/glyph_bake.h"

namespace velmo::host::fonts {

namespace fg = format::glyph_file;

fg::Font bake_font(const CellFont& font) {
  fg::Font out;
  out.width = font.width;
  out.height = font.height;
  out.charset = font.charset;
  out.ranges = fg::ranges_of(font.codes);
  out.patterns.assign(font.patterns.begin(), font.patterns.end());
  return out;
}

fg::GlyphFile bake_glyphs(const CellFont& wide, const CellFont& narrow) {
  return {{bake_font(wide), bake_font(narrow)}};
}

}  // namespace velmo::host::fonts
