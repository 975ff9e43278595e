#pragma once
// The fonts of the font service as the commands open them: a file given on the command line,
// else the default. What cannot be used is reported on `err` with the file and the option to
// give, and the result is null: the caller stops, since without its fonts a game would draw
// every character as a blank cell.

#include <filesystem>
#include <iosfwd>
#include <memory>
#include <optional>

#include "host/fonts/cell_font.h"
#include "host/fonts/font_roles.h"
#include "host/fonts/glyph_font_source.h"

namespace velmo::app {

// --font16 (wide) or --font8 (narrow).
std::shared_ptr<const host::fonts::CellFont> open_font(
    host::fonts::FontRole role, const std::optional<std::filesystem::path>& given,
    std::ostream& err);

// --glyphs.
std::unique_ptr<host::fonts::GlyphFontSource> open_glyphs(const std::filesystem::path& file,
                                                          std::ostream& err);

}  // namespace velmo::app
