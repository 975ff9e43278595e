#pragma once
// Fonts read from BDF/PCF files, baked into a glyph file: every glyph the fonts have, in the
// cell the font service asks for, so that a build without a font library serves the same
// patterns.

#include "format/glyph_file.h"
#include "host/fonts/cell_font.h"

namespace velmo::host::fonts {

format::glyph_file::Font bake_font(const CellFont& font);
// Both roles of the font service: the 16x16 JIS X 0208 font and the 8x16 JIS X 0201 font.
format::glyph_file::GlyphFile bake_glyphs(const CellFont& wide, const CellFont& narrow);

}  // namespace velmo::host::fonts
